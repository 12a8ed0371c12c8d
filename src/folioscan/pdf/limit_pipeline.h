// LimitPipeline: one stage of a stream pipeline that passes data on until a
// byte cap is reached, then stops the decoding by throwing and remembers why.
//
// The reader turns the exception into a failed decode; `exceeded()` lets the
// adapter report that failure as "limit exceeded" rather than a broken filter.
#pragma once

#include <qpdf/Pipeline.hh>

#include <cstddef>

namespace folioscan::pdf {

class LimitPipeline final : public Pipeline {
 public:
  LimitPipeline(Pipeline* next, std::size_t limit);
  void write(unsigned char const* data, std::size_t len) override;
  void finish() override;

  bool exceeded() const { return exceeded_; }
  std::size_t count() const { return count_; }

 private:
  std::size_t limit_;
  std::size_t count_ = 0;
  bool exceeded_ = false;
};

}  // namespace folioscan::pdf

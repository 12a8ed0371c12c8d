// The byte-capping stage of the adapter's stream pipelines.
#include "folioscan/pdf/limit_pipeline.h"

#include <stdexcept>

namespace folioscan::pdf {

LimitPipeline::LimitPipeline(Pipeline* next, std::size_t limit)
    : Pipeline("folioscan-limit", next), limit_(limit) {}

void LimitPipeline::write(unsigned char const* data, std::size_t len) {
  // The subtraction cannot wrap, since count_ never passes limit_. With a limit of 10 and 8 bytes
  // counted, 2 more pass and 3 throw; a refused block is not forwarded at all.
  if (exceeded_ || len > limit_ - count_) {
    exceeded_ = true;
    throw std::length_error("stream data exceeds the size limit");
  }
  count_ += len;
  getNext()->write(data, len);
}

void LimitPipeline::finish() {
  if (!exceeded_) getNext()->finish();
}

}  // namespace folioscan::pdf

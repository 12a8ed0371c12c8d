// Records what one of the table stage's loggers writes while it is in scope,
// at debug level, so that a test can look for a rejection's message.
#pragma once

#include <spdlog/logger.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <cstddef>
#include <memory>
#include <string>

namespace folioscan::tables::testing {

class LogCapture {
 public:
  explicit LogCapture(spdlog::logger& logger) : logger_(logger), old_(logger.level()) {
    logger_.sinks().push_back(sink_);
    logger_.set_level(spdlog::level::debug);
  }
  ~LogCapture() {
    logger_.sinks().pop_back();
    logger_.set_level(old_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Messages that hold `text`.
  std::size_t count(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& m : sink_->last_formatted()) n += m.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  std::size_t size() const { return sink_->last_formatted().size(); }

 private:
  spdlog::logger& logger_;
  spdlog::level::level_enum old_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
};

}  // namespace folioscan::tables::testing

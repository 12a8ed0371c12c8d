// A cache state on a temporary root with quick time-outs, a scripted storage server
// and a recorder of the events the commands send.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "columnar/columnar_state.h"
#include "columnar/commands/columnar_event.h"
#include "columnar/support/loopback_server.h"
#include "columnar/support/zlib_bytes.h"
#include "store/support/temp_dir.h"

namespace columnar::testing {

class CommandTest : public ::testing::Test {
 protected:
  CommandTest() : state_(dir_ / "columnar", HttpClientSettings{std::chrono::seconds(2), std::chrono::seconds(1)}) {}

  commands::EventSink sink() {
    return [this](const commands::ColumnarEvent& e) {
      std::lock_guard lock(mutex_);
      events_.push_back(commands::columnar_event_json(e));
    };
  }
  std::vector<nlohmann::ordered_json> events_of(const std::string& type) {
    std::lock_guard lock(mutex_);
    std::vector<nlohmann::ordered_json> out;
    for (const auto& e : events_) {
      if (e["type"] == type) out.push_back(e);
    }
    return out;
  }
  void clear_events() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  // Serves a sound zlib column of the given text, with an optional tag.
  void serve_column(const std::string& path, const std::string& text, const std::string& etag = "") {
    std::string body = zlib_of(text);
    server_.on(path, [body, etag](const Request&, Reply& r) {
      r.send(200, body, etag.empty() ? std::vector<std::string>{} : std::vector<std::string>{"ETag: " + etag});
    });
  }
  ManifestEntry entry(const std::string& attribute) {
    return ManifestEntry{attribute, "key/" + attribute, server_.url("/" + attribute)};
  }

  store::testing::TempDir dir_;
  LoopbackServer server_;
  ColumnarState state_;
  std::mutex mutex_;
  std::vector<nlohmann::ordered_json> events_;
};

}  // namespace columnar::testing

/*
 * Checks that a resolver answers its sink at most once, and how headers and compact JSON treat
 * edge cases. The resolver tests record every answer as text in a shared sink. They read it only
 * after the inner scope ends, because destroying a resolver can itself send an answer.
 */
#include "framework/core/invoke.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct RecordingSink : framework::ReplySink {
  std::vector<std::string> answers;
  void resolve(framework::InvokeResponseBody body) override {
    if (auto* json = std::get_if<framework::InvokeResponseBody::Json>(&body.value)) {
      answers.push_back("resolve " + json->text);
    } else {
      // Anything but Json is taken to be Bytes; std::get throws on another alternative.
      answers.push_back("resolve raw " + std::to_string(std::get<framework::Bytes>(body.value).size()));
    }
  }
  void reject(std::string error_json) override { answers.push_back("reject " + error_json); }
};

TEST(InvokeResolver, AnswersExactlyOnce) {
  auto sink = std::make_shared<RecordingSink>();
  {
    framework::InvokeResolver r(sink);
    framework::InvokeResolver moved = std::move(r);
    EXPECT_TRUE(r.answered());  // NOLINT(bugprone-use-after-move): the moved-from handle is empty
    std::move(moved).resolve_json(nlohmann::ordered_json{{"b", 1}, {"a", 2}});
    // std::move is only a cast here, so the same handle can be called a second time.
    std::move(moved).reject_text("late");  // ignored: already answered
  }
  EXPECT_EQ(sink->answers, std::vector<std::string>{R"(resolve {"b":1,"a":2})"});
}

TEST(InvokeResolver, DroppedUnansweredRejects) {
  auto sink = std::make_shared<RecordingSink>();
  { framework::InvokeResolver r(sink); }
  ASSERT_EQ(sink->answers.size(), 1u);
  // The quotes are expected because the sink receives the error as JSON text.
  EXPECT_EQ(sink->answers[0], "reject \"" + std::string(framework::kDroppedReplyText) + "\"");
}

TEST(InvokeResolver, ReleasedDoesNotAnswer) {
  auto sink = std::make_shared<RecordingSink>();
  {
    framework::InvokeResolver r(sink);
    r.release();
  }
  EXPECT_TRUE(sink->answers.empty());
}

TEST(Headers, CaseInsensitiveAndLastWins) {
  framework::Headers h;
  h.set("Content-Type", "a");
  h.set("content-type", "b");
  EXPECT_EQ(h.get("CONTENT-TYPE").value(), "b");
  EXPECT_FALSE(h.get("db").has_value());
  // The second spelling replaced the first entry instead of adding one.
  EXPECT_EQ(h.entries().size(), 1u);
}

TEST(CompactJson, NonFiniteAsNullAndShortestFloats) {
  nlohmann::ordered_json v = {{"nan", std::numeric_limits<double>::quiet_NaN()},
                              {"inf", std::numeric_limits<double>::infinity()},
                              {"f", 0.1},
                              {"g", 1e21},
                              {"i", -3}};
  // Keys keep insertion order, and 1e21 prints as 1e+21.
  EXPECT_EQ(framework::to_compact_json(v), R"({"nan":null,"inf":null,"f":0.1,"g":1e+21,"i":-3})");
}

}  // namespace

// Seeded random sequences of mutations over the families, one undo step each, then
// every step undone newest first with operations:apply the way the interface does
// it: the database must come back to its first content (leftovers of undone inserts
// stay in the trash by design). Includes records removed in one step and added
// again in a later one. VANTRELO_ROUND_TRIP_SEEDS and VANTRELO_ROUND_TRIP_STEPS
// raise the counts for long runs (scripts/round-trips).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "reliability/scene.h"
#include "store/support/db_state.h"
#include "store/support/undo_steps.h"

namespace reliability {
namespace {

int env_count(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

// What the generator knows of the database, to pick sensible targets.
struct Model {
  std::vector<std::string> pages;
  std::vector<std::string> attributes;
  std::vector<std::string> products;
  std::vector<std::string> charts;
  std::vector<std::string> records;  // ever inserted, live or trashed
  std::string dashboard;
};

class Generator {
 public:
  Generator(Scene& scene, uint64_t seed) : scene_(scene), rng_(seed) {}

  void seed_content() {
    model_.pages.push_back(text(scene_.ok("pages:insert", {{"type", "table"}, {"name", "Start"}})));
    model_.dashboard = text(scene_.ok("pages:insert", {{"type", "dashboard"}, {"name", "Dash"}}));
    model_.charts.push_back(text(scene_.ok("charts:insert", {{"page", model_.dashboard}})));
    model_.charts.push_back(text(scene_.ok("charts:insert", {{"page", model_.dashboard}})));
    model_.attributes.push_back(text(scene_.ok("attributes:insert", {{"name", "Status"}, {"type", "text"}})));
    model_.products.push_back(text(scene_.ok("products:insert", {{"name", "Widget"}})));
    scene_.ok("records:insert", {{"object", "patent"}, {"records", {"US1", "US2", "US3"}}});
    model_.records = {"US1", "US2", "US3"};
  }

  // One random mutation in `step`; the answer does not matter (a refused call
  // writes nothing), only that it never breaks the database.
  void step(const std::string& step) {
    auto [name, args] = pick();
    auto answer = scene_.mutate(name, args, step);
    if (!answer.ok()) {
      ++refused;
      return;
    }
    ++applied;
    if (name == "pages:insert") model_.pages.push_back(text(*answer));
    if (name == "attributes:insert") model_.attributes.push_back(text(*answer));
    if (name == "products:insert") model_.products.push_back(text(*answer));
    if (name == "charts:insert") model_.charts.push_back(text(*answer));
  }

  int applied = 0;
  int refused = 0;

 private:
  static std::string text(const Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

  const std::string& any(const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng_)];
  }
  std::string fresh_name() { return "n" + std::to_string(rng_() % 1000); }

  std::pair<std::string, Json> pick() {
    switch (rng_() % 18) {
      case 0: return {"pages:insert", {{"type", "table"}, {"name", fresh_name()}}};
      case 1: return {"pages:insert", {{"type", "record"}, {"name", fresh_name()}, {"settings", {{"record", any(model_.records)}}}}};
      case 2: return {"pages:rename", {{"page", any(model_.pages)}, {"name", fresh_name()}}};
      case 3: return {"pages:move", {{"page", any(model_.pages)}, {"group", fresh_name()}, {"order", int64_t(rng_() % 5000)}}};
      case 4: return {"pages:customize", {{"page", any(model_.pages)}, {"icon", fresh_name()}}};
      case 5: return {"pages:remove", {{"page", any(model_.pages)}}};
      case 6: return {"attributes:insert", {{"name", fresh_name()}, {"type", "text"}}};
      case 7: return {"attributes:update", {{"attribute", any(model_.attributes)}, {"config", {{"unit", fresh_name()}}}}};
      case 8: return {"attributes:remove", {{"attribute", any(model_.attributes)}}};
      case 9: {
        Json value = rng_() % 3 == 0 ? Json("") : Json(fresh_name());
        return {"values:update", {{"record", any(model_.records)}, {"attribute", any(model_.attributes)}, {"value", value}}};
      }
      case 10: return {"products:insert", {{"name", fresh_name()}}};
      case 11: return {"products:rename", {{"product", any(model_.products)}, {"name", fresh_name()}}};
      case 12: return {"products:remove", {{"product", any(model_.products)}}};
      case 13: {
        std::string key = "US" + std::to_string(rng_() % 8);
        if (std::find(model_.records.begin(), model_.records.end(), key) == model_.records.end())
          model_.records.push_back(key);
        return {"records:insert", {{"object", "patent"}, {"records", {key, any(model_.records)}}}};
      }
      case 14: return {"records:removeMany", {{"object", "patent"}, {"records", {any(model_.records), any(model_.records)}}}};
      case 15: return {"charts:insert", {{"page", model_.dashboard}}};
      case 16: return {"charts:remove", {{"chart", any(model_.charts)}}};
      default: return {"databases:rename", {{"name", fresh_name()}}};
    }
  }

  Scene& scene_;
  std::mt19937_64 rng_;
  Model model_;
};

// The share of a sequence's steps that must apply (measured: nearly all do).
constexpr int kAppliedFloorPercent = 60;

TEST(UndoRoundTrip, EverySequenceUndoesBackToTheFirstContent) {
  const int seeds = env_count("VANTRELO_ROUND_TRIP_SEEDS", 12);
  const int steps = env_count("VANTRELO_ROUND_TRIP_STEPS", 30);
  const int first_seed = env_count("VANTRELO_ROUND_TRIP_FIRST_SEED", 1);
  int applied = 0;
  int refused = 0;
  for (int seed = first_seed; seed < first_seed + seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Scene scene;
    ASSERT_TRUE(scene.ready());
    Generator generator(scene, static_cast<uint64_t>(seed));
    generator.seed_content();
    auto first = store::testing::read_db_state(scene.db());
    std::string counts = scene.registry_counts();

    for (int k = 0; k < steps; ++k) generator.step("s" + std::to_string(k));
    store::testing::Mutate mutate = [&](std::string_view name, const Json& args) { return scene.mutate(name, args); };
    for (int k = steps - 1; k >= 0; --k)
      ASSERT_TRUE(store::testing::undo_step(scene.db(), mutate, "s" + std::to_string(k), 1)) << "step " << k;

    ASSERT_TRUE(store::testing::same_content(first, store::testing::read_db_state(scene.db())));
    EXPECT_EQ(scene.registry_counts(), counts);
    EXPECT_EQ(scene.integrity(), "ok");
    // Refused calls write nothing and undo nothing: a sequence of mostly refusals
    // would pass without testing undo. Most picks are valid in the model.
    EXPECT_GE(generator.applied, steps * kAppliedFloorPercent / 100) << generator.refused << " refused";
    applied += generator.applied;
    refused += generator.refused;
    if ((seed - first_seed + 1) % 100 == 0)
      std::fprintf(stderr, "round trips: %d sequences done, %d mutations applied and undone\n",
                   seed - first_seed + 1, applied);
  }
  std::printf("round trips: %d sequences of %d steps, %d mutations applied and undone, %d refused\n", seeds, steps,
              applied, refused);
}

}  // namespace
}  // namespace reliability

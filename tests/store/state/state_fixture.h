// A store state on a fresh temporary store folder.
#pragma once

#include <gtest/gtest.h>

#include <fstream>

#include "store/registry/listings.h"
#include "store/state/database_files.h"
#include "store/state/startup.h"
#include "store/support/sound.h"
#include "store/support/temp_dir.h"

namespace store::testing {

// Gives each test a store state on its own temporary folder and checks the registry file after the
// test body. Tests reach the store through state() and may replace state_ to imitate a restart,
// but TearDown dereferences it, so a new one must be in place by the end.
class StateTest : public ::testing::Test {
 protected:
  void SetUp() override { state_ = state::new_store_state(dir_ / "store"); }
  void TearDown() override { check_registry_sound(); }

  state::StoreState& state() { return *state_; }
  void check_registry_sound() {
    auto checked = state_->with_registry([](sqlite::Connection& db) -> store::Result<bool> {
      expect_sound(db);
      return true;
    });
    EXPECT_TRUE(checked.ok());
  }
  std::vector<registry::DatabaseEntry> databases() {
    auto list = state_->with_registry([](sqlite::Connection& db) { return registry::list_databases(db); });
    EXPECT_TRUE(list.ok());
    return list.ok() ? *list : std::vector<registry::DatabaseEntry>{};
  }
  static void touch(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }
  bool exists(const std::filesystem::path& path) { return std::filesystem::exists(path); }

  // Declared before state_, so it is destroyed after it and the folder outlives this reference to
  // the state.
  TempDir dir_;
  std::shared_ptr<state::StoreState> state_;
};

}  // namespace store::testing

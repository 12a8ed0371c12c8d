// Removal of a test's scratch folder that never throws: the throwing form, called from
// a destructor or a teardown, ends the whole test program instead of failing one test.
// A folder that cannot be removed fails the test that made it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace test_support {

inline void remove_folder(const std::filesystem::path& folder) {
  std::error_code failed;
  std::filesystem::remove_all(folder, failed);
  if (failed) ADD_FAILURE() << "the folder " << folder << " could not be removed: " << failed.message();
}

}  // namespace test_support

// Bare structure type names get their slash back, and the file keeps its
// length so the cross-reference offsets stay right.
#include "folioscan/intake/structure_tree.h"

#include <gtest/gtest.h>

namespace folioscan::intake::structure_tree {
namespace {

TEST(FixBareStructNames, Cases) {
  const std::string root = "/StructTreeRoot 5 0 R ";
  const struct {
    std::string input, expected;
  } cases[] = {
      {root + "<< /S Table /P 1 0 R >>", root + "<< /S /Table/P 1 0 R >>"},
      {root + "<< /S Table>>", root + "<< /S/Table>>"},
      {root + "<< /S H1\n/K 0 >>", root + "<< /S /H1/K 0 >>"},
      {root + "<< /S TOCI >>", root + "<< /S /TOCI>>"},
      {root + "/S P", root + "/S/P"},                    // at the very end
      {root + "<< /S MyRole >>", root + "<< /S MyRole >>"},  // not a standard type
      {root + "<< /S /Table >>", root + "<< /S /Table >>"},   // already a name
      {root + "<< /S  Table >>", root + "<< /S  Table >>"},  // two spaces: not examined
      {root + "<< /Subtype Table >>", root + "<< /Subtype Table >>"},
      {"<< /S Table >>", "<< /S Table >>"},  // not a tagged file
      {root + "/S Hx /S H /S TR/", root + "/S Hx /S /H/S/TR/"},
  };
  for (const auto& c : cases) {
    const auto patched = fix_bare_struct_names(c.input);
    EXPECT_EQ(bytes_of(patched), c.expected) << c.input;
    EXPECT_EQ(bytes_of(patched).size(), c.input.size());
  }
}

TEST(FixBareStructNames, UnchangedInputIsBorrowed) {
  const std::string input = "/StructTreeRoot << /S /P >>";
  const auto patched = fix_bare_struct_names(input);
  ASSERT_TRUE(std::holds_alternative<std::string_view>(patched));
  EXPECT_EQ(std::get<std::string_view>(patched).data(), input.data());
}

}  // namespace
}  // namespace folioscan::intake::structure_tree

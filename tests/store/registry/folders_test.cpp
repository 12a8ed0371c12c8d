// Registry folders: the tree, its trash stamps, restore and purge collection.
#include <gtest/gtest.h>

#include "store/registry/registry_fixture.h"

namespace {

using store::StoreError;
using store::testing::RegistryTest;
namespace registry = store::registry;

// Errors are compared as whole values, so both kind and text must match. A missing parent, a
// missing folder and a trashed target share this one.
const StoreError kNotFound = StoreError::io("Target folder not found.");
const StoreError kIntoItself = StoreError::io("Cannot nest a folder inside itself.");

// The chain is A, then B in A, then C in B. It is used first to refuse moves that would close a
// loop, and at the end to show that the same nesting turned round is accepted once B has left A.
TEST_F(RegistryTest, CreateAndMoveCheckTheirTargets) {
  std::string a = folder("A");
  std::string b = folder("B", a);
  std::string c = folder("C", b);
  EXPECT_EQ(registry::insert_folder(db(), "x", std::string("missing")).error(), kNotFound);
  EXPECT_EQ(registry::move_folder(db(), a, a).error(), kIntoItself);
  // C is two levels below A, so the check has to follow the parents all the way up and not stop at
  // the direct one.
  EXPECT_EQ(registry::move_folder(db(), a, c).error(), kIntoItself);
  EXPECT_EQ(registry::move_folder(db(), "missing", std::nullopt).error(), kNotFound);
  EXPECT_EQ(registry::rename_folder(db(), "missing", "n").error(), kNotFound);
  ASSERT_TRUE(registry::trash_folder(db(), c, 50).ok());
  EXPECT_EQ(registry::insert_folder(db(), "x", c).error(), kNotFound);
  // C is now both trashed and inside A, so either error could apply; the test fixes which check
  // comes first.
  EXPECT_EQ(registry::move_folder(db(), a, c).error(), kNotFound);  // trashed target first
  // A trashed folder can still be renamed and moved to the root.
  ASSERT_TRUE(registry::rename_folder(db(), c, "C2").ok());
  ASSERT_TRUE(registry::move_folder(db(), c, std::nullopt).ok());
  EXPECT_EQ(folder_parent(c), std::nullopt);
  ASSERT_TRUE(registry::move_folder(db(), b, std::nullopt).ok());
  // Allowed now, since B was moved to the root one step earlier and A is no longer above it.
  ASSERT_TRUE(registry::move_folder(db(), a, b).ok());
  EXPECT_EQ(folder_parent(a), b);
}

// One trash call gives the folder, its sub-folders and their databases the same stamp. That shared
// value is what lets a restore find the items that went together.
TEST_F(RegistryTest, TrashStampsTheSubTreeAndRestoreBringsItBack) {
  std::string a = folder("A");
  std::string b = folder("B", a);
  database("d", b);
  EXPECT_EQ(*registry::trash_folder(db(), a, 1000), 1000);
  EXPECT_EQ(*registry::trash_folder(db(), a, 2000), 1000);  // second trash keeps the stamp
  EXPECT_EQ(folder_stamp(a), 1000);
  EXPECT_EQ(folder_stamp(b), 1000);
  EXPECT_EQ(database_stamp("d"), 1000);
  // False means that the folder stayed where it was; true is kept for a forced move to the root.
  EXPECT_FALSE(*registry::restore_folder(db(), a));
  EXPECT_EQ(folder_stamp(a), std::nullopt);
  EXPECT_EQ(folder_stamp(b), std::nullopt);
  EXPECT_EQ(database_stamp("d"), std::nullopt);
  EXPECT_FALSE(*registry::restore_folder(db(), a));  // live: nothing to do
  EXPECT_EQ(registry::trash_folder(db(), "missing", 1).error(), kNotFound);
  EXPECT_EQ(registry::restore_folder(db(), "missing").error(), kNotFound);
}

// A holds B, in_a and alone; B holds B1 and in_b. The stamps are alone 800, B with its content
// 900, and A with the rest 1000. A later trash of A doesn't overwrite the earlier stamps, so
// restore and purge of A can tell its own items from those trashed before.
TEST_F(RegistryTest, ItemsTrashedEarlierKeepTheirStampAndAreRescuedByAPurge) {
  std::string a = folder("A");
  std::string b = folder("B", a);
  std::string b_child = folder("B1", b);
  database("in_a", a);
  database("in_b", b);
  database("alone", a);
  ASSERT_TRUE(registry::trash_registry_database(db(), "alone", 800).ok());
  ASSERT_TRUE(registry::trash_folder(db(), b, 900).ok());
  ASSERT_TRUE(registry::trash_folder(db(), a, 1000).ok());
  EXPECT_EQ(folder_stamp(b), 900);
  EXPECT_EQ(folder_stamp(b_child), 900);
  EXPECT_FALSE(*registry::restore_folder(db(), a));
  EXPECT_EQ(folder_stamp(b), 900);  // stays trashed, under A
  EXPECT_EQ(folder_parent(b), a);
  // Stamps A and in_a with 1000 again, as the restore had cleared both; B and alone still carry
  // 900 and 800.
  ASSERT_TRUE(registry::trash_folder(db(), a, 1000).ok());

  // The last argument must equal the folder's present stamp. On a mismatch, as for a missing
  // folder, the result is an empty optional inside a successful Result, not an error.
  EXPECT_EQ(*registry::collect_folder_purge(db(), a, 999), std::nullopt);  // wrong fence
  EXPECT_EQ(*registry::collect_folder_purge(db(), "missing", std::nullopt), std::nullopt);
  auto purge = registry::collect_folder_purge(db(), a, 1000);
  ASSERT_TRUE(purge.ok());
  ASSERT_TRUE(purge->has_value());
  EXPECT_EQ((*purge)->stamp, 1000);
  // in_b and alone are left out because their stamps, 900 and 800, differ from 1000.
  EXPECT_EQ((*purge)->databases, std::vector<std::string>{"in_a"});
  // B (with its sub-tree and its database) and the database trashed alone went to the root.
  EXPECT_EQ(folder_parent(b), std::nullopt);
  EXPECT_EQ(folder_parent(b_child), b);
  EXPECT_EQ(database_parent("in_b"), b);
  EXPECT_EQ(database_parent("alone"), std::nullopt);
  // The rescue changes the parent alone: B is at the root but still in the trash with its old
  // stamp.
  EXPECT_EQ(folder_stamp(b), 900);
  // The row of the collected database is still there: the folder cannot go yet.
  auto blocked = registry::delete_folder(db(), a, 1000);
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error(), StoreError::sqlite("FOREIGN KEY constraint failed"));
  // The caller has to remove the collected database rows first, because each still points to the
  // folder; after that the same delete succeeds.
  ASSERT_TRUE(db().execute("DELETE FROM databases WHERE id = 'in_a'").ok());
  ASSERT_TRUE(registry::delete_folder(db(), a, 1000).ok());
  EXPECT_EQ(registry::live_folder_count(db(), a).value(), 0);
}

// Without a fence on a live folder the stamps inside don't matter: the database trashed at 5 is
// collected along with the live one, where a purge of a trashed folder would pass it over.
TEST_F(RegistryTest, PurgeOfALiveFolderTakesItsWholeSubTree) {
  std::string a = folder("A");
  std::string b = folder("B", a);
  database("live", a);
  database("trashed", b);
  ASSERT_TRUE(registry::trash_registry_database(db(), "trashed", 5).ok());
  auto purge = registry::collect_folder_purge(db(), a, std::nullopt);
  ASSERT_TRUE(purge->has_value());
  EXPECT_EQ((*purge)->stamp, std::nullopt);
  EXPECT_EQ((*purge)->databases, (std::vector<std::string>{"live", "trashed"}));
  EXPECT_EQ(*registry::collect_folder_purge(db(), a, 5), std::nullopt);  // a fence needs a trashed folder
}

// B was trashed at 10, before its parent at 20, so restoring B alone finds A in the trash. It then
// goes to the root and the call returns true, rather than staying live inside a trashed folder.
TEST_F(RegistryTest, RestoreMovesToTheRootWhenTheParentIsUnavailable) {
  std::string a = folder("A");
  std::string b = folder("B", a);
  ASSERT_TRUE(registry::trash_folder(db(), b, 10).ok());
  ASSERT_TRUE(registry::trash_folder(db(), a, 20).ok());
  EXPECT_TRUE(*registry::restore_folder(db(), b));
  EXPECT_EQ(folder_parent(b), std::nullopt);
  std::string c = folder("C");
  std::string d = folder("D", c);
  ASSERT_TRUE(registry::trash_folder(db(), d, 30).ok());
  EXPECT_FALSE(*registry::restore_folder(db(), d));  // live parent: stays in it
  EXPECT_EQ(folder_parent(d), c);
}

}  // namespace

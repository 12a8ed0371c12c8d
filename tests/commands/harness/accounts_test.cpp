// accounts.json in both directions, the start-up clean-ups and the account changes
// that write it.
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "commands/harness/account_commands.h"
#include "commands/harness/harness_state.h"
#include "commands/harness/startup.h"
#include "harness_test_dir.h"

namespace commands::harness {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TestDir;
using testing::write_file;

// Drives the account registry from its JSON text up to the in-memory state. The first tests call
// the writer and the parser on text alone. The start-up tests lay out an accounts.json and folders
// under a TestDir, run a clean-up or a load, and look at what is left on disk. The account tests
// change a loaded HarnessState through the commands and read back the state, the file or both. To
// tell a rewrite from no write, they compare exact bytes or remove the file and see whether it
// returns. The sign-in cache is tested on a HarnessState built by hand.
TEST(AccountsFile, WritesTheFixedLayout) {
  Registry empty;
  EXPECT_EQ(write_registry_json(empty), "{\n  \"claude\": [],\n  \"codex\": []\n}");

  Registry one;
  // The values are positional: id, dir, label, disabled, pending, email, plan. The email is
  // nullopt, so its key is missing from the expected text, while the empty label is still written
  // as "".
  one.codex.push_back(Account{"0a1b2c3d", "/h/accounts/codex/0a1b2c3d", "", false, true, std::nullopt, "plus"});
  EXPECT_EQ(write_registry_json(one),
            "{\n  \"claude\": [],\n  \"codex\": [\n    {\n      \"id\": \"0a1b2c3d\",\n"
            "      \"dir\": \"/h/accounts/codex/0a1b2c3d\",\n      \"label\": \"\",\n      \"disabled\": false,\n"
            "      \"pending\": true,\n      \"plan\": \"plus\"\n    }\n  ]\n}");
}

TEST(AccountsFile, ReadsLenientlyButWholly) {
  // Only id and dir carry values here. A null email reads as no email, the missing label becomes
  // "", the unknown key "extra" is skipped together with its nested value, and the absent codex
  // list reads as empty.
  auto minimal = parse_accounts_registry(R"( {"claude":[{"id":"a","dir":"d","email":null,"extra":[{}]}]} )");
  ASSERT_TRUE(minimal.ok());
  ASSERT_EQ(minimal->claude.size(), 1u);
  EXPECT_FALSE(minimal->claude[0].email);
  EXPECT_EQ(minimal->claude[0].label, "");
  EXPECT_TRUE(minimal->codex.empty());
  // Writing the parsed registry back gives the full layout: the defaults are spelled out, and
  // "extra" and the null email are gone. What the parser skips therefore does not survive the next
  // save.
  EXPECT_EQ(write_registry_json(*minimal),
            "{\n  \"claude\": [\n    {\n      \"id\": \"a\",\n      \"dir\": \"d\",\n      \"label\": \"\",\n"
            "      \"disabled\": false,\n      \"pending\": false\n    }\n  ],\n  \"codex\": []\n}");

  EXPECT_TRUE(parse_accounts_registry("{}").ok());
  // One bad spot refuses the whole text instead of giving a registry with some entries lost. The
  // empty text is refused too, unlike "{}" above, so a file of zero bytes counts as unreadable and
  // not as a list without accounts.
  const char* unreadable[] = {
      R"({"claude":[{"id":"a"}]})",                 // no "dir"
      R"({"claude":[],"claude":[]})",               // a key twice
      R"({"claude":[{"id":"a","dir":"d","id":"b"}]})",
      R"({"claude":[]} x)",                         // something after the value
      "",
  };
  for (const char* text : unreadable) EXPECT_FALSE(parse_accounts_registry(text).ok()) << text;
}

TEST(StartUp, ClearsPartEntriesOnly) {
  TestDir dir;
  auto root = dir.path();
  write_file(root / "y.part", "x");
  // write_file creates missing parents, so x.part is a folder with a file in it and the clean-up
  // has to remove it recursively.
  write_file(root / "x.part" / "inner", "x");
  write_file(root / "accounts.json.part", "x");
  // The suffix needs a name in front of it and is matched by case, so neither ".part" alone nor
  // "z.PART" counts as a part entry.
  write_file(root / ".part", "kept");
  write_file(root / "z.PART", "kept");
  write_file(root / "claude" / "claude", "kept");
  clear_directory(root);
  EXPECT_FALSE(fs::exists(root / "y.part"));
  EXPECT_FALSE(fs::exists(root / "x.part"));
  EXPECT_FALSE(fs::exists(root / "accounts.json.part"));
  EXPECT_TRUE(fs::exists(root / ".part"));
  EXPECT_TRUE(fs::exists(root / "z.PART"));
  EXPECT_TRUE(fs::exists(root / "claude" / "claude"));
  clear_directory(root / "missing");  // a first start: nothing to do, nothing logged
}

TEST(StartUp, DropsPendingAccountsAndOnlyPlainIdsLoseTheirFolders) {
  TestDir dir;
  auto root = dir.path();
  auto kind_dir = root / "accounts" / "claude";
  write_file(kind_dir / "0a1b2c3d" / "state", "x");
  write_file(root / "accounts" / "keep" / "state", "x");
  // The pending 0a1b2c3d goes, with its folder under accounts/claude, although its dir says
  // /elsewhere. ffffffff is not pending and stays. "../keep" is pending and leaves the list, but
  // joined to accounts/claude it would name accounts/keep, so no folder may be removed for it.
  // 12345678 shows that the codex list is cleaned as well, even where no folder exists.
  write_file(root / "accounts.json", R"({"claude":[
      {"id":"0a1b2c3d","dir":"/elsewhere","pending":true},
      {"id":"ffffffff","dir":"d","pending":false},
      {"id":"../keep","dir":"d2","pending":true}],
    "codex":[{"id":"12345678","dir":"d3","pending":true}]})");
  clear_pending_accounts(root);
  auto after = parse_accounts_registry(read_file(root / "accounts.json"));
  ASSERT_TRUE(after.ok());
  ASSERT_EQ(after->claude.size(), 1u);
  EXPECT_EQ(after->claude[0].id, "ffffffff");
  EXPECT_TRUE(after->codex.empty());
  EXPECT_FALSE(fs::exists(kind_dir / "0a1b2c3d")) << "the folder comes from the id, not the stored dir";
  EXPECT_TRUE(fs::exists(root / "accounts" / "keep" / "state"));

  // Nothing pending: the file is not rewritten.
  fs::remove(root / "accounts.json");
  // This text has no codex list and is not in the writer's layout, so a rewrite would change its
  // bytes; finding them unchanged proves that nothing was written.
  write_file(root / "accounts.json", R"({"claude":[]})");
  clear_pending_accounts(root);
  EXPECT_EQ(read_file(root / "accounts.json"), R"({"claude":[]})");
}

TEST(StartUp, AnUnreadableFileIsKeptAsideNotOverwritten) {
  TestDir dir;
  auto root = dir.path();
  boost::asio::io_context io;
  const std::string torn = R"({"claude":[{"id":"0a1b2c3d","dir":)";
  write_file(root / "accounts.json", torn);
  auto state = load_accounts(root, io, nullptr);
  // A torn file does not stop the load: the state starts with no accounts, and the old bytes move
  // on under another name.
  EXPECT_TRUE(state->read_accounts([](const Registry& r) { return r.claude.empty() && r.codex.empty(); }));
  EXPECT_EQ(read_file(root / "accounts.json.unreadable"), torn);
  // The first save after such a load is where the old bytes could be lost, so the copy set aside
  // is checked again after an account is added.
  ASSERT_TRUE(add_harness_account(*state, HarnessKind::Codex, std::nullopt).ok());
  EXPECT_EQ(read_file(root / "accounts.json.unreadable"), torn);

  // Loading from a folder that does not exist must not create it; that is left to the first
  // account change.
  auto fresh = load_accounts(root / "missing", io, nullptr);
  EXPECT_FALSE(fs::exists(root / "missing"));
}

TEST(AccountChanges, AddEnableConfirmAndLookUp) {
  TestDir dir;
  // This folder does not exist yet, unlike the TestDir around it, so the code under test has to
  // create it. Only then does the permission check at the end say something about that code.
  auto root = dir.path() / "harness";
  boost::asio::io_context io;
  auto state = load_accounts(root, io, nullptr);
  auto first = add_harness_account(*state, HarnessKind::Claude, std::string("work"));
  auto second = add_harness_account(*state, HarnessKind::Claude, std::nullopt);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(first->id, second->id);
  for (const auto& id : {first->id, second->id}) {
    // Eight lowercase hex digits can stand as a folder name without escaping, and the id is used
    // that way in the dir checked below.
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  }
  EXPECT_EQ(first->dir, (root / "accounts" / "claude" / first->id).string());
  EXPECT_TRUE(fs::is_directory(first->dir));
  EXPECT_TRUE(first->pending);
  EXPECT_EQ(second->label, "");
  auto listed = list_harness_accounts(*state, HarnessKind::Claude);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, first->id);

  // Ids are looked up within one kind: the id of a claude account is unknown under codex, for
  // reading the folder as well as for changing the account.
  EXPECT_EQ(account_dir(*state, HarnessKind::Codex, first->id).error(), "no codex account " + first->id);
  EXPECT_EQ(set_harness_account_enabled(*state, HarnessKind::Codex, first->id, false).error(),
            "no codex account " + first->id);
  ASSERT_TRUE(set_harness_account_enabled(*state, HarnessKind::Claude, first->id, false).ok());
  EXPECT_TRUE(list_harness_accounts(*state, HarnessKind::Claude)[0].disabled);

  // Confirming clears the pending mark. Without that, clear_pending_accounts would drop the
  // account at a later start.
  confirm_account(*state, HarnessKind::Claude, first->id, AccountIdentity{"a@b.c", std::nullopt});
  auto confirmed = list_harness_accounts(*state, HarnessKind::Claude)[0];
  EXPECT_FALSE(confirmed.pending);
  EXPECT_EQ(confirmed.email, "a@b.c");
  // Unchanged: no write (the removed file stays away); a new plan writes.
  fs::remove(root / "accounts.json");
  confirm_account(*state, HarnessKind::Claude, first->id, AccountIdentity{"a@b.c", std::nullopt});
  EXPECT_FALSE(fs::exists(root / "accounts.json"));
  // A nullopt in the identity means "not known", not "erase": this call brings only a plan, and
  // the email from the earlier call must still be in the file.
  confirm_account(*state, HarnessKind::Claude, first->id, AccountIdentity{std::nullopt, "max"});
  auto reread = parse_accounts_registry(read_file(root / "accounts.json"));
  ASSERT_TRUE(reread.ok());
  EXPECT_EQ(reread->claude[0].email, "a@b.c");
  EXPECT_EQ(reread->claude[0].plan, "max");
  // Mode 0700: nobody but the owner may enter, as the account folders below serve as homes for the
  // harness programs.
  EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(AccountChanges, OnlyFoldersMadeForTheKindCountAsInside) {
  fs::path root = "/data/harness";
  struct Case {
    std::string dir;
    bool inside;
  };
  // A dir counts only if it is accounts/claude plus exactly one plain name. "claude/../claude/x"
  // would resolve to a folder inside but is refused for its "..", and an empty last name or a
  // second level such as "a/b" is refused too.
  const Case cases[] = {
      {"/data/harness/accounts/claude/0a1b2c3d", true},
      {"/data/harness/accounts/codex/0a1b2c3d", false},
      {"/data/harness/accounts/claude/../claude/x", false},
      {"/data/harness/accounts/claude/..", false},
      {"/data/harness/accounts/claude/", false},
      {"/data/harness/accounts/claude/a/b", false},
      {"/elsewhere/0a1b2c3d", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_account_folder_of(root, HarnessKind::Claude, c.dir), c.inside) << c.dir;
}

// accounts.json is a file on disk: a `dir` it names outside the harness folder is not
// made the home (credentials, configuration) of a harness program, nor created.
TEST(AccountChanges, AStoredFolderOutsideTheHarnessFolderIsRefused) {
  TestDir dir;
  auto root = dir.path() / "harness";
  const auto outside = dir.path() / "elsewhere" / "0a1b2c3d";
  // Both entries have well-formed ids and differ in where dir points, so the refusal below can
  // only come from the folder.
  write_file(root / "accounts.json",
             R"({"claude":[{"id":"0a1b2c3d","dir":")" + outside.string() + R"("},{"id":"1a2b3c4d","dir":")" +
                 (root / "accounts" / "claude" / "1a2b3c4d").string() + R"("}]})");
  boost::asio::io_context io;
  auto state = load_accounts(root, io, nullptr);
  auto refused = account_dir(*state, HarnessKind::Claude, std::string("0a1b2c3d"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "the folder of claude account 0a1b2c3d is outside the harness folder");
  EXPECT_FALSE(fs::exists(outside));
  auto inside = account_dir(*state, HarnessKind::Claude, std::string("1a2b3c4d"));
  ASSERT_TRUE(inside.ok());
  EXPECT_EQ(**inside, root / "accounts" / "claude" / "1a2b3c4d");
}

}  // namespace
}  // namespace commands::harness

namespace commands::harness {
namespace {

TEST(SignInCache, FreshBelowSixtyWholeSecondsAndPerKey) {
  boost::asio::io_context io;
  // The registry is empty on purpose: the cache goes by key alone and does not ask whether the
  // account is registered.
  HarnessState state("/nonexistent", io, nullptr, Registry{});
  auto key = account_key(HarnessKind::Claude, std::string("0a1b2c3d"));
  auto no_account = account_key(HarnessKind::Claude, std::nullopt);
  EXPECT_EQ(no_account.id, "");
  state.remember_sign_in(key, AccountIdentity{"a@b.c", std::nullopt});
  EXPECT_FALSE(state.cached_sign_in(no_account)) << "no account has an entry of its own";
  // Ageing the entry replaces waiting. 59,900 ms is 59 whole seconds and still a hit; the 100 ms
  // added below bring it to 60,000 ms, which is a miss. The calls add up, and the test itself has
  // just under 100 ms to reach the first lookup.
  state.backdate_sign_in(key, std::chrono::milliseconds(59900));
  auto hit = state.cached_sign_in(key);
  ASSERT_TRUE(hit);
  EXPECT_EQ(*hit, (AccountIdentity{"a@b.c", std::nullopt}));
  state.backdate_sign_in(key, std::chrono::milliseconds(100));
  EXPECT_FALSE(state.cached_sign_in(key)) << "60 seconds old no longer counts";

  state.remember_sign_in(key, std::nullopt);
  state.remember_sign_in(account_key(HarnessKind::Codex, std::nullopt), std::nullopt);
  // Two levels of optional: the outer one says whether a fresh entry exists, the inner one whether
  // that sign-in had an identity. A caller that tests only the outer one would take "no identity"
  // for a known user.
  auto cached = state.cached_sign_in(key);
  ASSERT_TRUE(cached);
  EXPECT_FALSE(*cached) << "a sign-in without identity is remembered as such";
  // Forgetting works on a whole kind, so the claude entry goes while the codex entry, stored
  // without an account id, stays.
  state.forget_sign_ins_of(HarnessKind::Claude);
  EXPECT_FALSE(state.cached_sign_in(key));
  EXPECT_TRUE(state.cached_sign_in(account_key(HarnessKind::Codex, std::nullopt)));
}

}  // namespace
}  // namespace commands::harness

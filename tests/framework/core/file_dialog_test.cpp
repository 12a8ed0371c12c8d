// Picked items as local paths, and the scripted dialogs of the headless runner.
#include "framework/core/file_dialog.h"

#include <gtest/gtest.h>

namespace {

using framework::PickedFile;

struct UriCase {
  std::string uri;
  std::optional<std::string> path;  // none: refused
};

TEST(PathFromPicked, FileUrisBecomePathsOthersAreRefused) {
  // A host of localhost, in whatever case, is dropped, while another host becomes a leading double
  // slash. Percent escapes are decoded to bytes, so %C3%A9 turns into one accented letter. Cut-off
  // or non-hex escapes, an encoded zero byte, a query and a relative path are refused.
  const UriCase cases[] = {
      {"file:///home/a/research.zip", "/home/a/research.zip"},
      {"file://localhost/tmp/x.zip", "/tmp/x.zip"},
      {"FILE://LocalHost/tmp/x.zip", "/tmp/x.zip"},
      {"file:/tmp/x.zip", "/tmp/x.zip"},
      {"file:///tmp/with%20space%C3%A9.zip", "/tmp/with space\xC3\xA9.zip"},
      {"file://server/share/x.zip", "//server/share/x.zip"},
      {"https://example.com/x.zip", std::nullopt},
      {"file://server", std::nullopt},
      {"file:relative/x.zip", std::nullopt},
      {"file:///tmp/x%2", std::nullopt},
      {"file:///tmp/x%zz", std::nullopt},
      {"file:///tmp/x%00.zip", std::nullopt},
      {"file:///tmp/x.zip?y=1", std::nullopt},
      {"file://ser%2Fver/x.zip", std::nullopt},
  };
  for (const auto& c : cases) {
    auto path = framework::path_from_picked({PickedFile::Kind::Uri, c.uri});
    if (c.path) {
      ASSERT_TRUE(path.ok()) << c.uri;
      EXPECT_EQ(*path, *c.path) << c.uri;
    } else {
      ASSERT_FALSE(path.ok()) << c.uri;
      // The refusals share one message, so the caller cannot tell the causes apart.
      EXPECT_EQ(path.error(), "URL is not a valid path") << c.uri;
    }
  }
}

TEST(PathFromPicked, APathIsTakenAsItIs) {
  // The percent sign and the colon stay untouched, since decoding would name a different file.
  auto path = framework::path_from_picked({PickedFile::Kind::Path, "/tmp/file:odd%20name"});
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(*path, "/tmp/file:odd%20name");
}

TEST(ScriptedFileDialogs, AnswerTheirScriptAndKeepTheOptionsAsked) {
  // An empty script plays the user cancelling: the call succeeds but holds no file, which keeps a
  // cancel apart from a failure.
  framework::ScriptedFileDialogs cancel(std::nullopt);
  framework::OpenFileOptions open;
  open.filter = framework::FileFilter{"Vantrelo research", {"zip"}};
  auto none = cancel.pick_open_file(open);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  ASSERT_TRUE(cancel.last_open());
  EXPECT_EQ(cancel.last_open()->filter->name, "Vantrelo research");
  // Open and save options are recorded separately, so asking for one leaves the other unset.
  EXPECT_FALSE(cancel.last_save());

  framework::ScriptedFileDialogs pick(PickedFile{PickedFile::Kind::Path, "/tmp/a.zip"});
  framework::SaveFileOptions save;
  save.suggested_name = "export.zip";
  auto chosen = pick.pick_save_file(save);
  ASSERT_TRUE(chosen.ok() && chosen->has_value());
  EXPECT_EQ((*chosen)->value, "/tmp/a.zip");
  EXPECT_EQ(pick.last_save()->suggested_name, "export.zip");
  // The test never sets this field, so it pins the default: saving asks before overwriting.
  EXPECT_TRUE(pick.last_save()->confirm_overwrite);
}

}  // namespace

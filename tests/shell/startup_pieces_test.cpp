// The start-up pieces that need no window: the navigation policy, deep links in the
// argument list, the .desktop entry and mimeapps.list, the single-instance hand-over
// and the character maps.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/core/app_handle.h"
#include "framework/support/fake_webview.h"
#include "platform/desktop_entry/desktop_entry.h"
#include "platform/single_instance/single_instance.h"
#include "shell/startup/deep_link.h"
#include "shell/startup/desktop.h"
#include "shell/startup/navigation_policy.h"
#include "shell/commands/current_deep_link.h"
#include "shell/commands/deep_link_delivery.h"
#include "shell/commands/main_window_flags.h"
#include "shell/commands/shell_commands.h"
#include "support/remove_folder.h"

namespace {

// Only the app's own origin is passed in; the https origin that the table accepts comes from
// allowed_navigation_origins itself.
TEST(NavigationPolicy, AllowsOnlyAboutBlankAndTheAllowedOrigins) {
  auto origins = shell::allowed_navigation_origins("vantrelo-app://localhost");
  struct Case {
    const char* url;
    bool allowed;
  };
  // A match needs the same scheme, host and port: port 443 equals no port for https, while 8443 or
  // plain http is another origin. A host that merely begins with an allowed one is refused, so a
  // prefix comparison would fail here. A blob URL is judged by the origin written inside it.
  const Case cases[] = {
      {"about:blank", true},
      {"vantrelo-app://localhost/index.html", true},
      {"vantrelo-app://localhost/assets/x.js?y#z", true},
      {"blob:vantrelo-app://localhost/4b1f-uuid", true},
      {"blob:https://evil.example/uuid", false},
      {"blob:not a url", false},
      {"https://www.browserbase.com/live/1", true},
      {"https://www.browserbase.com:443/live/1", true},  // the default port written out
      {"https://www.browserbase.com:8443/live/1", false},
      {"http://www.browserbase.com/", false},
      {"https://evil.example/", false},
      {"vantrelo-app://localhost.evil.example/", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::navigation_allowed(c.url, origins), c.allowed) << c.url;
}

// The scheme is compared without regard to case, but the link comes back exactly as it was
// written. Arguments that are no link of a registered scheme give no result.
TEST(DeepLink, OnlyOneUrlOfARegisteredScheme) {
  const std::vector<std::string> schemes{"vantrelo"};
  EXPECT_EQ(shell::deep_link_from_args({"/bin/v", "vantrelo://auth?code=1"}, schemes), "vantrelo://auth?code=1");
  EXPECT_EQ(shell::deep_link_from_args({"/bin/v", "VANTRELO://x"}, schemes), "VANTRELO://x");
  EXPECT_FALSE(shell::deep_link_from_args({"/bin/v"}, schemes));
  EXPECT_FALSE(shell::deep_link_from_args({"/bin/v", "https://x"}, schemes));
  // Two matching links give none at all, not the first of them.
  EXPECT_FALSE(shell::deep_link_from_args({"/bin/v", "vantrelo://a", "vantrelo://b"}, schemes));
  EXPECT_FALSE(shell::deep_link_from_args({"/bin/v", "--flag"}, schemes));
}

// Links that come while the page is down wait for the reloaded interface to report
// ready, then reach it in the order they came; the latest is the current one all along.
TEST(DeepLinkDelivery, HeldWhileThePageIsDownThenDeliveredInOrder) {
  framework::AppHandle app;
  shell::register_states(app);
  auto page = std::make_shared<framework::FakeWebview>();
  app.add_webview(page);
  auto& links = app.state<shell::DeepLinkDelivery>();
  // Reads the page's record afresh at each call. Each payload is the text of a JSON array that
  // holds one link.
  auto events = [&] { return page->events(shell::kDeepLinkEvent); };

  // No ready report has been made yet, so this shows that a new DeepLinkDelivery counts the page
  // as up and sends at once.
  links.deliver(app, "vantrelo://a");
  EXPECT_EQ(events(), std::vector<std::string>{"[\"vantrelo://a\"]"});
  links.page_lost();
  links.deliver(app, "vantrelo://b");
  links.deliver(app, "vantrelo://c");
  // Still only the link sent before page_lost; the two later ones are held.
  EXPECT_EQ(events().size(), 1u);
  // The current link moves on when a link is held, not when it is sent, so code that asks for it
  // meanwhile gets the newest.
  EXPECT_EQ(app.state<shell::CurrentDeepLink>().get(), "vantrelo://c");
  // Showing the main window doubles as the interface's ready report, and that report is what
  // releases the held links.
  ASSERT_TRUE(shell::show_main_window(app).ok());  // no window here: only the ready report
  EXPECT_EQ(events(), (std::vector<std::string>{"[\"vantrelo://a\"]", "[\"vantrelo://b\"]", "[\"vantrelo://c\"]"}));
  links.deliver(app, "vantrelo://d");
  EXPECT_EQ(events().size(), 4u);

  // A flood while down fills the hold and no more: later links are refused and the
  // current link stays the last one held.
  links.page_lost();
  // Each of these must report Held, so the limit is reached exactly when the loop ends and the
  // next link is the first one too many.
  for (std::size_t i = 0; i < shell::DeepLinkDelivery::kMaxHeldLinks; ++i) {
    EXPECT_EQ(links.deliver(app, "vantrelo://flood/" + std::to_string(i)), shell::DeepLinkDelivery::Outcome::Held);
  }
  // Numbering starts at 0, so the last link that fits carries the limit minus one.
  const std::string last_held = "vantrelo://flood/" + std::to_string(shell::DeepLinkDelivery::kMaxHeldLinks - 1);
  EXPECT_EQ(links.deliver(app, "vantrelo://flood/refused"), shell::DeepLinkDelivery::Outcome::Refused);
  EXPECT_EQ(links.held(), shell::DeepLinkDelivery::kMaxHeldLinks);
  // A refused link must not become the current one, or the interface could read a link that is
  // never delivered to it.
  EXPECT_EQ(app.state<shell::CurrentDeepLink>().get(), last_held);
  links.page_ready(app);
  // Four events were sent before the flood, so the held links start at index 4 and the refused one
  // adds nothing.
  ASSERT_EQ(events().size(), 4u + shell::DeepLinkDelivery::kMaxHeldLinks);
  EXPECT_EQ(events()[4], "[\"vantrelo://flood/0\"]");
  EXPECT_EQ(events().back(), "[\"" + last_held + "\"]");
  // Delivery empties the hold; links left in it would go out again at the next ready report.
  EXPECT_EQ(links.held(), 0u);
  // Once the page is back, links go out again.
  EXPECT_EQ(links.deliver(app, "vantrelo://after"), shell::DeepLinkDelivery::Outcome::Emitted);
}

// The program path holds a space, a percent sign and a dollar sign, each of which needs its own
// treatment in an Exec line. The second half covers how the default handler is written into the
// text of an existing mimeapps.list.
TEST(DesktopEntry, ExecQuotesAndDefaultHandlerIsSet) {
  platform::DesktopEntry e{"vantrelo.desktop", "Vantrelo", "/opt/my apps/100%/v$x", "vantrelo"};
  auto text = platform::desktop_entry_text(e);
  // The space calls for the double quotes. The percent sign is doubled because a single one starts
  // a field code, such as the closing %u that takes the link. The dollar sign is escaped for the
  // quoted argument, and that backslash is escaped again for the value, so the file holds two
  // backslashes before it.
  EXPECT_NE(text.find("Exec=\"/opt/my apps/100%%/v\\\\$x\" %u\n"), std::string::npos) << text;
  EXPECT_NE(text.find("MimeType=x-scheme-handler/vantrelo;\n"), std::string::npos);

  struct Case {
    const char* before;
    const char* after;
  };
  // In turn: an empty file gets the section and the line; an old handler is replaced where it
  // stands, with its neighbours kept; an empty section gets the line; a file without the section
  // gets one appended at its end. Other sections must come through unchanged.
  const Case cases[] = {
      {"", "[Default Applications]\nx-scheme-handler/vantrelo=vantrelo.desktop\n"},
      {"[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/vantrelo=old.desktop\n[Added Associations]\na=b\n",
       "[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/vantrelo=vantrelo.desktop\n[Added Associations]\na=b\n"},
      {"[Added Associations]\na=b\n[Default Applications]\n",
       "[Added Associations]\na=b\n[Default Applications]\nx-scheme-handler/vantrelo=vantrelo.desktop\n"},
      {"[Added Associations]\na=b\n",
       "[Added Associations]\na=b\n[Default Applications]\nx-scheme-handler/vantrelo=vantrelo.desktop\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::with_default_handler(c.before, "x-scheme-handler/vantrelo", "vantrelo.desktop"), c.after)
        << c.before;
  }
}

TEST(DesktopEntry, ALauncherEntryTheDesktopAccepts) {
  platform::DesktopEntry e{"vantrelo.desktop", "Vantrelo", "/opt/my apps/100%/v$x", "vantrelo"};
  e.comment = "Vantrelo desktop app";
  e.icon = "vantrelo";
  e.startup_wm_class = "Vantrelo";
  const auto text = platform::desktop_entry_text(e);
  // The line end is part of each search, so a longer value that merely starts the same does not
  // pass. No category is set on the entry above, yet the line is expected.
  for (const char* line : {"Type=Application\n", "Icon=vantrelo\n", "Comment=Vantrelo desktop app\n", "Categories=Office;\n",
                           "StartupWMClass=Vantrelo\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(text.find("NoDisplay"), std::string::npos);
  // The skip comes after the text checks, so those still run on a machine without the validator.
  if (std::system("command -v desktop-file-validate >/dev/null") != 0) GTEST_SKIP() << "desktop-file-utils is missing";
  const auto file = std::filesystem::temp_directory_path() / ("vantrelo-entry-" + std::to_string(::getpid()) + ".desktop");
  { std::ofstream(file) << text; }
  // The unnamed stream above is destroyed at the end of its statement, so the text is on disk
  // before the validator opens it. Its error output is joined to the pipe so that a failure can
  // print it.
  FILE* pipe = ::popen(("desktop-file-validate '" + file.string() + "' 2>&1").c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string report;
  char buffer[1024];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) report.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << report;
  // A message with a zero exit status also fails, so warnings are not let through.
  EXPECT_EQ(report, "");
  std::filesystem::remove(file);
}

// An installed program is told from a build by its icon under the same prefix. The program file
// itself is never created here, so the answer rests on the paths and the icon alone.
TEST(DesktopEntry, OnlyAnInstalledProgramRegistersItself) {
  const auto root = std::filesystem::temp_directory_path() / ("vantrelo-prefix-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "bin");
  EXPECT_FALSE(shell::is_installed_binary(root / "bin" / "vantrelo-desktop"));  // a build folder's bin
  const auto icon = platform::scalable_icon_path(root / "share", "vantrelo");
  std::filesystem::create_directories(icon.parent_path());
  { std::ofstream(icon) << "<svg/>"; }
  // The same path as before; only the icon has been added.
  EXPECT_TRUE(shell::is_installed_binary(root / "bin" / "vantrelo-desktop"));
  // The icon is in place, but the program's folder is not the prefix's bin.
  EXPECT_FALSE(shell::is_installed_binary(root / "share" / "vantrelo-desktop"));
  test_support::remove_folder(root);
}

// The folders the desktop looks for launchers in, and whether a prefix's share folder
// is one of them however either is written.
TEST(DesktopEntry, TheDesktopSearchesTheUsersDataFolderAndXdgDataDirs) {
  using Dirs = std::vector<std::filesystem::path>;
  // An empty list stands for the two default folders. Their trailing slashes count in the
  // comparison, because two paths that differ only in that slash are not equal.
  EXPECT_EQ(platform::searched_data_dirs("/home/u/.local/share", ""),
            (Dirs{"/home/u/.local/share", "/usr/local/share/", "/usr/share/"}));
  // The empty element between the two colons and the relative folder are both dropped, and the
  // order of the rest is kept.
  EXPECT_EQ(platform::searched_data_dirs("/h", "/opt/v/share::relative:/usr/share"), (Dirs{"/h", "/opt/v/share", "/usr/share"}));

  const auto root = std::filesystem::temp_directory_path() / ("vantrelo-searched-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "prefix" / "share");
  std::filesystem::create_directories(root / "home");
  // Gives the prefix a second spelling, so that comparing the paths as text would miss the match.
  std::filesystem::create_symlink(root / "prefix", root / "link");
  struct Case {
    std::filesystem::path share;
    std::string data_dirs;
    bool searched;
  } cases[] = {
      {root / "prefix" / "share", (root / "prefix" / "share").string() + "/", true},  // trailing slash
      {root / "link" / "share", (root / "prefix" / "share").string(), true},          // through a link
      {root / "prefix" / "share", "/usr/local/share:/usr/share", false},
      {root / "prefix" / "share", "", false},                                        // the default folders
      {root / "home", "/usr/share", true},                                            // the user's own
      {root / "prefix", (root / "prefix" / "share").string(), false},                // a parent is not it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.share.string() + " in " + c.data_dirs);
    // The user's folder is put into the list whatever data_dirs says, which is why the row for
    // home is found under /usr/share alone.
    EXPECT_EQ(platform::is_searched_data_dir(c.share, platform::searched_data_dirs(root / "home", c.data_dirs)), c.searched);
  }
  test_support::remove_folder(root);
}

// The first start owns the folder and listens; a second start on the same folder and name passes
// its arguments over and gets no instance.
TEST(SingleInstance, SecondStartHandsOverItsArguments) {
  // mkdtemp writes the final name into this buffer, so it has to be an array and not a pointer to
  // a literal.
  char tmpl[] = "/tmp/vantrelo-si-XXXXXX";
  std::filesystem::path dir = ::mkdtemp(tmpl);
  auto first = platform::SingleInstance::acquire(dir, "app", {{"v"}, "/"});
  ASSERT_TRUE(first.ok()) << first.error();
  // Two levels are checked: the result says whether acquire worked, and the pointer inside says
  // whether this start is the instance.
  ASSERT_TRUE(*first);
  std::mutex m;
  std::condition_variable cv;
  std::vector<platform::HandOver> got;
  (*first)->listen([&](platform::HandOver h) {
    // The callback may run on another thread than the test, so got is filled under the lock that
    // the wait below uses.
    std::lock_guard lock(m);
    got.push_back(std::move(h));
    cv.notify_all();
  });
  // The quotes inside the link check that the message format escapes them.
  auto second = platform::SingleInstance::acquire(dir, "app", {{"v", "vantrelo://x?\"q\""}, "/home/u"});
  ASSERT_TRUE(second.ok()) << second.error();
  // A null pointer in a good result means the arguments were handed over.
  EXPECT_FALSE(*second);
  {
    std::unique_lock lock(m);
    // The condition is tested before waiting, so a hand-over that arrived earlier is not missed.
    // The limit turns a lost one into a failure instead of a hang.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return !got.empty(); }));
  }
  EXPECT_EQ(got[0].args, (std::vector<std::string>{"v", "vantrelo://x?\"q\""}));
  EXPECT_EQ(got[0].cwd, "/home/u");
  // Ends the owner, so the name is free for the third start. It is also declared before m, cv and
  // got, and would otherwise be destroyed after the objects its callback refers to.
  first->reset();
  // Once the first has gone, the next start becomes the instance.
  auto third = platform::SingleInstance::acquire(dir, "app", {{"v"}, "/"});
  ASSERT_TRUE(third.ok());
  EXPECT_TRUE(*third);
  third->reset();
  test_support::remove_folder(dir);
}

// Refused are an empty text, an argument that is not a string, and a message without its argument
// list. The round trip at the end shows that a well-formed one is still read.
TEST(SingleInstance, RejectsMalformedHandOvers) {
  platform::HandOver h;
  EXPECT_FALSE(platform::decode_hand_over("", h));
  EXPECT_FALSE(platform::decode_hand_over(R"({"args":[1]})", h));
  EXPECT_FALSE(platform::decode_hand_over(R"({"cwd":"/"})", h));
  ASSERT_TRUE(platform::decode_hand_over(platform::encode_hand_over({{"a", "b"}, "/c"}), h));
  EXPECT_EQ(h.args.size(), 2u);
}

TEST(CharacterMaps, BuiltInSetUnlessAFolderBesideTheProgramReplacesIt) {
  // No folder beside the program: the maps folioscan embeds, with no warning.
  ::unsetenv("FOLIOSCAN_BCMAPS_DIR");
  EXPECT_EQ(shell::prepare_cmap_resources("/nonexistent/bin/vantrelo-desktop"), shell::CmapSource::BuiltIn);
  // The built-in choice must leave the variable unset, since a folder name in it would point at
  // maps that are not there.
  EXPECT_EQ(std::getenv("FOLIOSCAN_BCMAPS_DIR"), nullptr);

  auto dir = std::filesystem::temp_directory_path() / ("vantrelo-cmaps-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "resources" / "bcmaps");
  // The folder is looked up as resources/bcmaps beside the given program path; the program file
  // need not exist.
  EXPECT_EQ(shell::prepare_cmap_resources(dir / "vantrelo-desktop"), shell::CmapSource::Folder);
  // Stops the test here on null, because building a std::string from a null pointer is undefined.
  // The variable is cleared again afterwards: it belongs to the whole process, and later tests
  // would see a removed folder.
  ASSERT_NE(std::getenv("FOLIOSCAN_BCMAPS_DIR"), nullptr);
  EXPECT_EQ(std::string(std::getenv("FOLIOSCAN_BCMAPS_DIR")), (dir / "resources" / "bcmaps").string());
  ::unsetenv("FOLIOSCAN_BCMAPS_DIR");
  test_support::remove_folder(dir);
}

}  // namespace

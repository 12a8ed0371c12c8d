/*
 * Tests fetching a url as a JSON byte list, reading a finished download once, and finding a
 * browser and its devtools address. The fetch tests put canned replies on a loopback server and
 * compare the resulting text or error. The download tests build a session folder by hand, so no
 * browser has to run, and the discovery tests do the same with port files and fake executables.
 * Temporary folders are named by process id only, so the download tests reuse one path and rely on
 * TearDown to empty it between them.
 */
#include "commands/browser/byte_fetch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "commands/browser/browser_discovery.h"
#include "commands/browser/browser_launch.h"
#include "commands/support/loopback_http_server.h"

namespace {

using namespace commands::browser;
using testing_support::CannedResponse;
using testing_support::reply;
namespace fs = std::filesystem;

// The location may be relative, as in the chain of redirects, or a full url with another scheme.
CannedResponse redirect_to(const std::string& location) {
  CannedResponse r = reply(302, "");
  r.headers = {{"Location", location}};
  return r;
}

// Gives a success the text "(ok)", so one string comparison covers both outcomes and error() is
// not asked of a successful result.
template <typename T>
std::string error_of(const base::Result<T, std::string>& r) {
  return r.ok() ? "(ok)" : r.error();
}

// The bytes of an answer, read back from its JSON list.
std::string bytes_of(const std::string& list) {
  const auto bytes = nlohmann::json::parse(list).get<std::vector<std::uint8_t>>();
  return std::string(bytes.begin(), bytes.end());
}

TEST(FetchBytes, StatusRedirectsAndSchemes) {
  testing_support::LoopbackHttpServer server;
  server.set("/ok", reply(200, "hello"));
  server.set("/gone", reply(404, "missing"));
  server.set("/same", reply(304, ""));
  // Builds a chain in which /r0 leads to /r1 and so on up to /r10, which leads to /r11, the only
  // page with a body. Starting at /r1 takes ten redirects, starting at /r0 takes eleven.
  for (int i = 0; i < 11; ++i) server.set("/r" + std::to_string(i), redirect_to("/r" + std::to_string(i + 1)));
  server.set("/r11", reply(200, "end"));
  server.set("/to-file", redirect_to("file:///etc/passwd"));

  auto ok = fetch_bytes_json(server.url("/ok"));
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(bytes_of(*ok), "hello");
  EXPECT_EQ(error_of(fetch_bytes_json(server.url("/gone"))), "fetch failed: 404 Not Found");
  // A 304 is in the redirect range but has nowhere to lead, so it has to be reported as a failed
  // fetch.
  EXPECT_EQ(error_of(fetch_bytes_json(server.url("/same"))), "fetch failed: 304 Not Modified");
  // Ten redirects are followed; the eleventh is one too many.
  EXPECT_EQ(error_of(fetch_bytes_json(server.url("/r1"))), "(ok)");
  EXPECT_NE(error_of(fetch_bytes_json(server.url("/r0"))).find("redirect"), std::string::npos);
  // A redirect may lead to http or https only.
  auto file = fetch_bytes_json(server.url("/to-file"));
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(server.requests().back(), "/to-file");

  // Leading blanks and an upper-case scheme are accepted, so the scheme check must not compare the
  // raw text.
  EXPECT_TRUE(fetch_bytes_json(" \tHTTP://127.0.0.1:" + std::to_string(server.port()) + "/ok").ok());
  for (const char* refused : {"ftp://127.0.0.1/x", "file:///etc/passwd", "javascript:alert(1)", ""}) {
    EXPECT_EQ(error_of(fetch_bytes_json(refused)), "only http and https urls are allowed") << refused;
  }
}

// The answer's text is the JSON list of the bytes, however the body is cut into pieces.
TEST(FetchBytes, AnsweredAsTheJsonListOfItsBytes) {
  std::string every;
  // Covers each byte value once: numbers of one, two and three digits, and the values from 128 up,
  // which are negative where char is signed.
  for (int v = 0; v < 256; ++v) every.push_back(static_cast<char>(v));
  testing_support::LoopbackHttpServer server;
  server.set("/every", reply(200, every));
  CannedResponse pieces = reply(200, every);
  pieces.chunked = true;
  // 300 times 256 bytes makes 76,800 bytes, sent without a stated length.
  pieces.repeat = 300;  // past the writer's staging buffer
  server.set("/pieces", pieces);
  server.set("/empty", reply(200, ""));
  server.set("/gone", reply(404, "missing"));

  auto expected = [](const std::string& bytes) {
    // The conversion to unsigned bytes comes first, so that a char of -1 is written as 255. dump()
    // puts no spaces between items, so the comparison is exact to the character, and an empty body
    // gives "[]".
    return nlohmann::json(std::vector<std::uint8_t>(bytes.begin(), bytes.end())).dump();
  };
  std::string repeated;
  for (int i = 0; i < 300; ++i) repeated += every;
  const std::pair<const char*, std::string> cases[] = {{"/every", every}, {"/pieces", repeated}, {"/empty", ""}};
  for (const auto& [path, body] : cases) {
    SCOPED_TRACE(path);
    auto text = fetch_bytes_json(server.url(path));
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, expected(body));
  }
  auto gone = fetch_bytes_json(server.url("/gone"));
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), "fetch failed: 404 Not Found");
}

TEST(FetchBytes, BodiesOverTheCapAreCutOff) {
  testing_support::LoopbackHttpServer server;
  CannedResponse declared = reply(200, "x");
  // The body is a single byte, so only the stated length can trigger the refusal.
  declared.declared_length = std::to_string(SIZE_CAP + 1);
  server.set("/declared", declared);
  // The status is judged before the stated length of an error page.
  CannedResponse missing_but_big = reply(404, "x");
  missing_but_big.declared_length = "60000000";
  server.set("/missing-but-big", missing_but_big);
  // Unstated lengths: the cap exactly, and one piece past it.
  const std::string mib(1 << 20, 'a');
  CannedResponse at_cap = reply(200, mib);
  at_cap.chunked = true;
  // Whole pieces of 1 MiB add up to the cap exactly only while the cap is a multiple of 1 MiB; the
  // division drops any remainder, and the size check below would then fail.
  at_cap.repeat = SIZE_CAP / mib.size();
  server.set("/at-cap", at_cap);
  CannedResponse over = at_cap;
  // Each piece is one byte longer than before, so with the same number of pieces the total passes
  // the cap by one byte per piece.
  over.body = mib + "b";
  over.repeat = at_cap.repeat;
  server.set("/over", over);

  EXPECT_EQ(error_of(fetch_bytes_json(server.url("/declared"))), "response exceeds size cap");
  EXPECT_EQ(error_of(fetch_bytes_json(server.url("/missing-but-big"))), "fetch failed: 404 Not Found");
  auto exact = fetch_bytes_json(server.url("/at-cap"));
  ASSERT_TRUE(exact.ok()) << exact.error();
  // "[97,97,...,97]": three characters a byte, less the last comma, and the brackets.
  EXPECT_EQ(exact->size(), 3 * SIZE_CAP + 1);
  EXPECT_EQ(error_of(fetch_bytes_json(server.url("/over"))), "response exceeds size cap");
}

// Lays out the folders a session would have, root, session id and "downloads", so read_download
// can be called directly.
class Downloads : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("vantrelo-downloads-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "l0csession" / "downloads");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path file(const std::string& guid) const { return root_ / "l0csession" / "downloads" / guid; }
  void make(const std::string& guid, std::uintmax_t size) const {
    { std::ofstream(file(guid)) << ""; }
    // Growing the file this way writes no data, so even one at the cap is quick to make.
    fs::resize_file(file(guid), size);
  }
  fs::path root_;
};

TEST_F(Downloads, ReadOnceThenGoneAndCappedBySize) {
  { std::ofstream(file("guid-1")) << "pdf bytes"; }
  auto first = read_download(root_, "l0csession", "guid-1");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(std::string(first->begin(), first->end()), "pdf bytes");
  auto again = read_download(root_, "l0csession", "guid-1");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "could not read download guid-1: No such file or directory (os error 2)");

  // The limit is inclusive: a file of exactly the cap is returned, one byte more is refused.
  make("exact", SIZE_CAP);
  auto exact = read_download(root_, "l0csession", "exact");
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(exact->size(), SIZE_CAP);
  EXPECT_FALSE(fs::exists(file("exact")));
  make("over", SIZE_CAP + 1);
  EXPECT_EQ(read_download(root_, "l0csession", "over").error(), "download exceeds size cap");
  // The refused file is deleted as well, so a download that is too large does not stay on disk.
  EXPECT_FALSE(fs::exists(file("over")));
}

TEST_F(Downloads, OnlyPlainNamesAndNoLinks) {
  for (const char* guid : {"..", "a/b", "a\\b", "a.b", "a b", ""}) {
    auto r = read_download(root_, "l0csession", guid);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), std::string("io: invalid path segment: ") + guid);
  }
  // The session id goes through the same name check as the guid.
  EXPECT_EQ(read_download(root_, "", "g").error(), "io: invalid path segment: ");
  { std::ofstream(root_ / "secret") << "not a download"; }
  // The link's own name passes the name check, so the refusal has to come from it being a link.
  // The target must survive, since reading a download also removes it.
  fs::create_symlink(root_ / "secret", file("link"));
  auto linked = read_download(root_, "l0csession", "link");
  ASSERT_FALSE(linked.ok());
  EXPECT_NE(linked.error().find("could not read download link: "), std::string::npos);
  EXPECT_TRUE(fs::exists(root_ / "secret"));
}

TEST(Discovery, PortFileLines) {
  const fs::path dir = fs::temp_directory_path() / ("vantrelo-port-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* text;
    int port;  // -1: keeps polling
    const char* path;
  };
  // Blanks and carriage returns around a line are dropped, a leading plus is accepted, and a
  // missing second line gives an empty path. Ports outside 0 to 65535, such as -1 and 65536, and
  // lines that are not wholly a number give no result.
  const Case cases[] = {
      {"9222\n/devtools/browser/abc\n", 9222, "/devtools/browser/abc"},
      {" 9222\r\n/devtools/browser/abc\r\n", 9222, "/devtools/browser/abc"},
      {"+0\n", 0, ""},
      {"9222", 9222, ""},
      {"-1\n/x", -1, ""},
      {"65536\n/x", -1, ""},
      {"+\n/x", -1, ""},
      {"\n/x", -1, ""},
      {"12a\n", -1, ""},
  };
  // Opening the file for writing truncates it, so no text from the previous case remains.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    { std::ofstream(dir / "DevToolsActivePort") << c.text; }
    auto r = read_devtools_active_port(dir);
    if (c.port < 0) {
      EXPECT_FALSE(r);
    } else {
      ASSERT_TRUE(r);
      EXPECT_EQ(r->first, c.port);
      EXPECT_EQ(r->second, c.path);
    }
  }
  fs::remove_all(dir);
}

TEST(Discovery, DevtoolsUrlKeepsOnlyTheLoopbackPort) {
  // The reported address is kept even though its path differs from the one in the port file,
  // because its scheme, host and port all match.
  EXPECT_EQ(devtools_url(9222, "/devtools/browser/a", std::string("ws://127.0.0.1:9222/devtools/browser/b")),
            "ws://127.0.0.1:9222/devtools/browser/b");
  // Each of these differs in one respect, such as host, port, scheme or a user name, or does not
  // parse. The address is then built from the port and path that were read from the file.
  for (const char* foreign : {"ws://evil.example:9222/devtools/browser/b", "ws://127.0.0.1:1/devtools/browser/b",
                              "wss://127.0.0.1:9222/x", "ws://u@127.0.0.1:9222/x", "not a url"}) {
    EXPECT_EQ(devtools_url(9222, "/devtools/browser/a", std::string(foreign)), "ws://127.0.0.1:9222/devtools/browser/a")
        << foreign;
  }
  EXPECT_EQ(devtools_url(9222, "", std::nullopt), "ws://127.0.0.1:9222/devtools/browser");
}

TEST(Discovery, SearchIsBrowserMajorOverPath) {
  const fs::path dir = fs::temp_directory_path() / ("vantrelo-path-" + std::to_string(::getpid()));
  fs::create_directories(dir / "a");
  // It must be passed over although its name matches, so a hit has to be a file and not merely
  // exist.
  fs::create_directories(dir / "b" / "google-chrome-stable");  // a folder named like one
  auto exe = [](const fs::path& p) {
    { std::ofstream(p) << "#!/bin/sh\n"; }
    fs::permissions(p, fs::perms::owner_all);
  };
  exe(dir / "a" / "chromium");
  exe(dir / "b" / "brave-browser");
  // Folder a comes first in the path and holds chromium, yet brave in folder b must win: each
  // browser is looked for in all folders before the next browser is tried.
  const std::string path = (dir / "a").string() + ":" + (dir / "b").string();
  auto found = find_browser_executable(path);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->kind, "brave");
  EXPECT_EQ(found->path, dir / "b" / "brave-browser");
  EXPECT_EQ(detect_result(found).dump(), R"({"found":true,"kind":"brave","path":")" + (dir / "b" / "brave-browser").string() + "\"}");
  EXPECT_EQ(detect_result(find_browser_executable((dir / "none").string())).dump(), R"({"found":false,"kind":null,"path":null})");
  fs::remove_all(dir);
}

}  // namespace

// `folioscan convert` over every PDF of the shared corpus: each run ends with
// Markdown (exit 0) or a one-line error (exit 1), never a crash or a hang.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "folioscan/pdf/corpus_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(CorpusMarkdownTest, EveryPdfGivesMarkdownOrAClearError) {
  const fs::path root = folioscan::testing::corpus_dir();
  if (!fs::exists(root)) GTEST_SKIP() << "no corpus at " << root;
  std::vector<fs::path> pdfs;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().extension() == ".pdf") pdfs.push_back(e.path());
  ASSERT_FALSE(pdfs.empty());
  for (const auto& pdf : pdfs) {
    const std::string cmd = std::string(VANTRELO_BINARY_DIR) + "/bin/folioscan convert '" + pdf.string() +
                            "' 2>&1 >/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string err;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) err.append(buf, n);
    const int st = pclose(p);
    ASSERT_TRUE(WIFEXITED(st)) << pdf << " ended by signal " << WTERMSIG(st);
    const int code = WEXITSTATUS(st);
    EXPECT_TRUE(code == 0 || code == 1) << pdf << " exit " << code << ": " << err;
    if (code == 1) {
      EXPECT_NE(err.find("folioscan convert: "), std::string::npos) << pdf << ": " << err;
    }
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << pdf << ": " << err;
    EXPECT_EQ(err.find("AddressSanitizer"), std::string::npos) << pdf << ": " << err;
  }
}

}  // namespace

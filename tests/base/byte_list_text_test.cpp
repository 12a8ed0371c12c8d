// A byte list's JSON text written in pieces: the same text nlohmann writes for the
// list, whatever the pieces, and text_size its exact length.
#include "base/json/byte_list_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

TEST(ByteListText, PiecesWriteTheListsTextAndItsSizeIsExact) {
  std::vector<std::uint8_t> every(300);
  for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<std::uint8_t>(i * 7);
  const std::vector<std::vector<std::uint8_t>> lists = {{}, {0}, {255, 9, 10, 99, 100}, every};
  for (const auto& bytes : lists) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
      base::json::ByteListText list;
      std::string text;
      list.open(text);
      for (std::size_t at = 0; at < bytes.size(); at += piece) {
        list.append(text, std::span<const std::uint8_t>(bytes).subspan(at, std::min(piece, bytes.size() - at)));
      }
      list.close(text);
      EXPECT_EQ(text, nlohmann::json(bytes).dump()) << bytes.size() << " in pieces of " << piece;
      EXPECT_EQ(base::json::ByteListText::text_size(bytes), text.size()) << bytes.size();
    }
  }
}

}  // namespace

// Tables continued over pages that hold nothing else.
//
// A continued page repeats the header of the first page or goes straight on
// with data rows. Its header line is dropped only when it equals the first
// table's header, so a first data row is never lost; the continued rows go
// in right after the first table's last row, before any notes printed below
// it, and the continued pages' own notes follow the first page's.
#include <algorithm>
#include <iterator>
#include <string_view>

#include "folioscan/markdown/table_cascade.h"

namespace folioscan::markdown {
namespace {

// Lines split at line feeds, a carriage return before the feed removed; a
// final line feed ends the last line instead of starting an empty one.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool is_row(const std::string& line) { return !line.empty() && line.front() == '|'; }

struct TableText {
  std::vector<std::string> rows;   // header, separator and data rows
  std::vector<std::string> notes;  // everything after the last row
};

TableText parse(const std::string& markdown) {
  auto lines = split_lines(markdown);
  std::size_t last_row = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (is_row(lines[i])) last_row = i + 1;
  TableText t;
  t.rows.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(last_row));
  t.notes.assign(lines.begin() + static_cast<std::ptrdiff_t>(last_row), lines.end());
  return t;
}

std::string join(const TableText& t) {
  std::string out;
  for (const auto& l : t.rows) out += l + "\n";
  for (const auto& l : t.notes) out += l + "\n";
  return out;
}

void append_continuation(TableText& first, const std::string& markdown) {
  TableText next = parse(markdown);
  const bool same_header = !next.rows.empty() && !first.rows.empty() && next.rows.front() == first.rows.front();
  auto from = next.rows.begin();
  if (same_header) from += std::min<std::ptrdiff_t>(2, std::distance(from, next.rows.end()));
  for (auto it = from; it != next.rows.end(); ++it) {
    // The separator line of a page that did not repeat the header.
    if (!same_header && it == next.rows.begin() + 1) continue;
    first.rows.push_back(*it);
  }
  bool blank_run = true;  // leading blank note lines add nothing
  for (auto& n : next.notes) {
    if (blank_run && n.empty()) continue;
    blank_run = false;
    first.notes.push_back(std::move(n));
  }
}

}  // namespace

std::size_t table_column_count(const std::string& markdown) {
  const std::size_t first = markdown.find('\n');
  if (first == std::string::npos) return 0;
  std::size_t end = markdown.find('\n', first + 1);
  if (end == std::string::npos) end = markdown.size();
  std::string_view second(markdown.data() + first + 1, end - first - 1);
  if (!second.empty() && second.back() == '\r') second.remove_suffix(1);
  if (second.find("---") == std::string_view::npos) return 0;
  const auto bars = static_cast<std::size_t>(std::count(second.begin(), second.end(), '|'));
  return bars == 0 ? 0 : bars - 1;
}

void join_continued_tables(PageTables& tables, const std::set<std::uint32_t>& table_only_pages) {
  auto single = [&](std::map<std::uint32_t, std::vector<PlacedBlock>>::iterator it) {
    return it->second.size() == 1 && table_only_pages.count(it->first) > 0;
  };
  for (auto it = tables.blocks.begin(); it != tables.blocks.end();) {
    const std::size_t n = single(it) ? table_column_count(it->second.front().markdown) : 0;
    if (n == 0) {
      ++it;
      continue;
    }
    auto next = std::next(it);
    std::uint32_t prev = it->first;
    TableText first = parse(it->second.front().markdown);
    bool joined = false;
    while (next != tables.blocks.end() && prev != UINT32_MAX && next->first == prev + 1 && single(next) &&
           table_column_count(next->second.front().markdown) == n) {
      append_continuation(first, next->second.front().markdown);
      prev = next->first;
      next = tables.blocks.erase(next);
      joined = true;
    }
    if (joined) it->second.front().markdown = join(first);
    it = next;
  }
}

}  // namespace folioscan::markdown

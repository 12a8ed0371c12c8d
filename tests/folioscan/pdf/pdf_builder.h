// PdfBuilder: writes small PDF files for tests, object by object, with a
// correct cross-reference table, so that each test states only the objects it
// is about.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

namespace folioscan::testing {

class PdfBuilder {
 public:
  // Sets object `n` (generation 0) to `body` (without "n 0 obj"/"endobj").
  void set(int n, std::string body) { objects_[n] = std::move(body); }
  // A stream object with the given extra dictionary entries and raw data.
  void set_stream(int n, const std::string& dict_entries, const std::string& data) {
    objects_[n] = "<< " + dict_entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                  data + "\nendstream";
  }
  // A Flate-compressed stream of `plain`.
  void set_flate_stream(int n, const std::string& dict_entries, const std::string& plain) {
    set_stream(n, dict_entries + " /Filter /FlateDecode", deflate(plain));
  }
  void set_trailer_extra(std::string extra) { trailer_extra_ = std::move(extra); }

  // Objects 1 (catalog) and 2 (pages) are the caller's to set.
  std::string build() const {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    int max_n = objects_.empty() ? 0 : objects_.rbegin()->first;
    std::vector<long> offsets(static_cast<size_t>(max_n) + 1, -1);
    for (auto& [n, body] : objects_) {
      offsets[static_cast<size_t>(n)] = static_cast<long>(out.size());
      out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    }
    long xref = static_cast<long>(out.size());
    out += "xref\n0 " + std::to_string(max_n + 1) + "\n0000000000 65535 f \n";
    for (int n = 1; n <= max_n; ++n) {
      char line[32];
      if (offsets[static_cast<size_t>(n)] < 0) {
        std::snprintf(line, sizeof line, "0000000000 00000 f \n");
      } else {
        std::snprintf(line, sizeof line, "%010ld 00000 n \n", offsets[static_cast<size_t>(n)]);
      }
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(max_n + 1) + " /Root 1 0 R " + trailer_extra_ +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
  }

  // The same objects with a cross-reference stream (uncompressed rows, /W
  // [1 4 2]) in place of the table, as object max + 1.
  std::string build_with_xref_stream() const {
    std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    const int max_n = objects_.empty() ? 0 : objects_.rbegin()->first;
    std::vector<long> offsets(static_cast<size_t>(max_n) + 2, -1);
    for (auto& [n, body] : objects_) {
      offsets[static_cast<size_t>(n)] = static_cast<long>(out.size());
      out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    }
    const long xref = static_cast<long>(out.size());
    offsets[static_cast<size_t>(max_n) + 1] = xref;
    std::string rows;
    append_xref_stream_row(rows, 0, 0, 65535);
    for (int n = 1; n <= max_n + 1; ++n) {
      const long at = offsets[static_cast<size_t>(n)];
      append_xref_stream_row(rows, at < 0 ? 0 : 1, at < 0 ? 0 : static_cast<std::uint64_t>(at), 0);
    }
    out += std::to_string(max_n + 1) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(max_n + 2) +
           " /W [1 4 2] /Root 1 0 R " + trailer_extra_ + " /Length " + std::to_string(rows.size()) + " >>\nstream\n" +
           rows + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
  }

  // One row of a cross-reference stream with /W [1 4 2]: type, a 4-byte
  // offset or object-stream number, a 2-byte generation or index.
  static void append_xref_stream_row(std::string& rows, int type, std::uint64_t field2, std::uint16_t field3) {
    rows.push_back(static_cast<char>(type));
    for (int shift = 24; shift >= 0; shift -= 8) rows.push_back(static_cast<char>((field2 >> shift) & 0xFF));
    rows.push_back(static_cast<char>(field3 >> 8));
    rows.push_back(static_cast<char>(field3 & 0xFF));
  }

  static std::string deflate(const std::string& plain) {
    uLongf len = compressBound(static_cast<uLong>(plain.size()));
    std::string out(len, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &len,
              reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size()), 9);
    out.resize(len);
    return out;
  }

 private:
  std::map<int, std::string> objects_;
  std::string trailer_extra_;
};

}  // namespace folioscan::testing

// The fixed texts of a research archive: its README for human readers and the names
// of its entries.
#pragma once

#include <string>
#include <string_view>

namespace store::bundle {

inline constexpr std::string_view kManifestEntry = "manifest.json";
inline constexpr std::string_view kReadmeEntry = "README.md";
inline constexpr std::string_view kFilesPrefix = "files/";
inline constexpr std::string_view kTableSuffix = ".ndjson";
inline constexpr std::string_view kFormat = "vantrelo-db";
// A JSON string, never the number: readers compare it as text.
inline constexpr std::string_view kSchemaVersion = "2";
inline constexpr std::string_view kUntitled = "Untitled research";

// The README: its main text, and the paragraph on papers and standards after it when
// the archive holds either table.
std::string readme_text(bool with_papers);

}  // namespace store::bundle

/*
 * Translates between language tags, such as those in the user's locale settings, and the names of
 * Tesseract models, and finds which models are installed. One table of primary subtags serves both
 * directions; models tied to a script are handled by explicit checks before it is consulted. The
 * environment and the model directory are read again on every call, so nothing here goes stale,
 * and bad or unknown input gives an empty result rather than an error.
 */
#include "commands/ocr/ocr_language.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

namespace commands::ocr {
namespace {

constexpr const char* kDefaultTessdata = "/usr/share/tesseract-ocr/5/tessdata";
constexpr std::string_view kModelSuffix = ".traineddata";

// Primary language subtag -> model. Tags with a script of their own come first below.
const std::map<std::string, std::string>& primary_models() {
  static const std::map<std::string, std::string> table = {
      {"af", "afr"}, {"ar", "ara"}, {"az", "aze"}, {"be", "bel"}, {"bg", "bul"}, {"bn", "ben"}, {"bs", "bos"},
      {"ca", "cat"}, {"cs", "ces"}, {"cy", "cym"}, {"da", "dan"}, {"de", "deu"}, {"el", "ell"}, {"en", "eng"},
      {"eo", "epo"}, {"es", "spa"}, {"et", "est"}, {"eu", "eus"}, {"fa", "fas"}, {"fi", "fin"}, {"fr", "fra"},
      {"ga", "gle"}, {"gl", "glg"}, {"gu", "guj"}, {"he", "heb"}, {"hi", "hin"}, {"hr", "hrv"}, {"hu", "hun"},
      {"hy", "hye"}, {"id", "ind"}, {"is", "isl"}, {"it", "ita"}, {"ja", "jpn"}, {"ka", "kat"}, {"kk", "kaz"},
      {"km", "khm"}, {"kn", "kan"}, {"ko", "kor"}, {"lt", "lit"}, {"lv", "lav"}, {"mk", "mkd"}, {"ml", "mal"},
      {"mn", "mon"}, {"mr", "mar"}, {"ms", "msa"}, {"mt", "mlt"}, {"nb", "nor"}, {"ne", "nep"}, {"nl", "nld"},
      {"nn", "nor"}, {"no", "nor"}, {"pa", "pan"}, {"pl", "pol"}, {"pt", "por"}, {"ro", "ron"}, {"ru", "rus"},
      {"sk", "slk"}, {"sl", "slv"}, {"sq", "sqi"}, {"sr", "srp"}, {"sv", "swe"}, {"sw", "swa"}, {"ta", "tam"},
      {"te", "tel"}, {"th", "tha"}, {"tl", "tgl"}, {"tr", "tur"}, {"uk", "ukr"}, {"ur", "urd"}, {"uz", "uzb"},
      {"vi", "vie"}, {"yi", "yid"}, {"zh", "chi_sim"},
  };
  return table;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters because tolower is undefined for negative char values, which non-ASCII bytes
  // can be.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> subtags(std::string_view tag) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The <= lets a trailing separator yield a last empty part: "en-" gives "en" and "", which
  // traineddata_for_tag then refuses. An empty tag gives one empty part.
  while (start <= tag.size()) {
    auto dash = tag.find_first_of("-_", start);
    out.push_back(lower(tag.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start)));
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  return out;
}

bool is_alpha(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// "en_US.UTF-8@euro" -> "en-US"
std::optional<std::string> tag_from_locale(std::string_view locale) {
  // Without a "." or "@" the search gives npos and the whole text is kept. "C.UTF-8" is cut to
  // "C", which names no language.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  std::string tag(locale);
  std::replace(tag.begin(), tag.end(), '_', '-');
  return tag;
}

}  // namespace

std::optional<std::string> traineddata_for_tag(std::string_view tag) {
  auto parts = subtags(tag);
  // The primary subtag must be two or three letters. A three-letter one passes here but finds no
  // model unless the table lists it.
  if (parts.empty() || !is_alpha(parts[0]) || parts[0].size() < 2 || parts[0].size() > 3) return std::nullopt;
  for (const auto& p : parts) {
    if (p.empty() || p.size() > 8 || !std::all_of(p.begin(), p.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
      return std::nullopt;
    }
  }
  const std::string& primary = parts[0];
  // The search skips the primary subtag and can compare directly, since subtags() has already
  // lowercased every part.
  auto has = [&parts](std::string_view sub) { return std::find(parts.begin() + 1, parts.end(), sub) != parts.end(); };
  if (primary == "zh") {
    // Regions that write traditional characters count like the script itself: "zh-TW" and
    // "zh-Hant" both give chi_tra, while plain "zh" gives chi_sim.
    if (has("hant") || has("tw") || has("hk") || has("mo")) return std::string("chi_tra");
    return std::string("chi_sim");
  }
  // The script checks must come before the table, which looks at the primary subtag alone and
  // would give srp for "sr-Latn".
  if (primary == "sr" && has("latn")) return std::string("srp_latn");
  if (primary == "az" && has("cyrl")) return std::string("aze_cyrl");
  if (primary == "uz" && has("cyrl")) return std::string("uzb_cyrl");
  auto it = primary_models().find(primary);
  if (it != primary_models().end()) return it->second;
  return std::nullopt;
}

std::optional<std::string> tag_for_traineddata(std::string_view model) {
  // These names come first because the table lacks all but chi_sim, and for that one it would give
  // the plain "zh".
  if (model == "chi_sim") return std::string("zh-Hans");
  if (model == "chi_tra") return std::string("zh-Hant");
  if (model == "srp_latn") return std::string("sr-Latn");
  if (model == "aze_cyrl") return std::string("az-Cyrl");
  if (model == "uzb_cyrl") return std::string("uz-Cyrl");
  for (const auto& [primary, name] : primary_models()) {
    // "nor" stands for three tags; "no" names it.
    if (name == model && (name != "nor" || primary == "no")) return primary;
  }
  return std::nullopt;
}

// Tags come in order of preference, LANGUAGE before LC_ALL before LANG, and duplicates stay.
// LANGUAGE "de_DE:en" with LANG "de_DE.UTF-8" gives de-DE, en, de-DE.
std::vector<std::string> environment_language_tags() {
  std::vector<std::string> out;
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string_view rest = list;
    while (!rest.empty()) {
      auto colon = rest.find(':');
      // Empty entries, as in "de::en", yield no tag and are passed over.
      if (auto tag = tag_from_locale(rest.substr(0, colon))) out.push_back(*tag);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* name : {"LC_ALL", "LANG"}) {
    if (const char* value = std::getenv(name); value && *value) {
      if (auto tag = tag_from_locale(value)) out.push_back(*tag);
    }
  }
  return out;
}

std::filesystem::path tessdata_dir() {
  // A variable that is set but empty counts as unset.
  if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) return prefix;
  return kDefaultTessdata;
}

std::vector<std::string> installed_models(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  // The error code overloads keep a missing or unreadable directory from throwing: the loop ends
  // and the names found so far, perhaps none, are returned.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The name must be longer than the suffix, so a file called just ".traineddata" yields no
    // empty model name. "eng.traineddata" has 15 characters, 12 of them suffix, which leaves
    // "eng".
    if (name.size() > kModelSuffix.size() && name.compare(name.size() - kModelSuffix.size(), kModelSuffix.size(), kModelSuffix) == 0) {
      out.push_back(name.substr(0, name.size() - kModelSuffix.size()));
    }
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace commands::ocr

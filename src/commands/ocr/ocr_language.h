// BCP-47 language tags as the interface names them, and the Tesseract models
// (traineddata names) that recognise them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace commands::ocr {

// "en-US" -> "eng", "zh-Hant-TW" -> "chi_tra"; none for a tag without a model name.
std::optional<std::string> traineddata_for_tag(std::string_view tag);
// "eng" -> "en", "chi_tra" -> "zh-Hant"; none for models that name no language (osd).
std::optional<std::string> tag_for_traineddata(std::string_view model);

// The user's languages from LANGUAGE, LC_ALL and LANG, as BCP-47 tags ("en_US.UTF-8"
// -> "en-US"), in that order; the C and POSIX locales name none.
std::vector<std::string> environment_language_tags();

// Where the models are: $TESSDATA_PREFIX, else the Debian package's folder.
std::filesystem::path tessdata_dir();
// The installed models, by name, in name order.
std::vector<std::string> installed_models(const std::filesystem::path& dir);

}  // namespace commands::ocr

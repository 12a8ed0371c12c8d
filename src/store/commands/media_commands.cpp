// Media command bodies.
#include "store/commands/media_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "base/text/base64.h"
#include "base/text/utf8.h"
#include "store/localdb/media.h"

namespace store::commands {
namespace {

// Moves attachments between requests, a research database and the disk. The put commands take
// their arguments from headers and the content from the raw body, and check all of these before
// with_database is called, so a malformed request never reaches the database. Reading back either
// returns the bytes or places a copy in the media folder, named from the key and a filtered
// extension. The database stays the source: the file on disk is rewritten from it when the lengths
// differ.
constexpr std::string_view kMimeType = "application/json";

struct MimeExtension {
  std::string_view mime, extension;
};
constexpr MimeExtension kMimeExtensions[] = {
    {"application/pdf", "pdf"}, {"image/jpeg", "jpg"}, {"image/png", "png"},
    {"image/gif", "gif"},       {"image/webp", "webp"},
};

// An empty value passes. Text beyond ASCII does not, which is why the attachment name travels as
// base64.
bool is_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

// Standard alphabet, canonical padding required; the decoded bytes must be UTF-8.
Result<std::string> decode_name(std::string_view encoded) {
  // Both failures share one message. As an example, "w6kucGRm" decodes to the UTF-8 bytes of
  // "é.pdf" and is accepted.
  const StoreError refused = StoreError::io("name header must be base64-encoded UTF-8");
  auto decoded = base::text::decode_base64_strict(encoded);
  if (!decoded) return base::Err(refused);
  if (!base::text::is_valid_utf8(*decoded)) return base::Err(refused);
  return std::move(*decoded);
}

// A value with a forbidden byte counts as absent. For a required header that becomes "missing
// header", while a malformed hash is simply treated as not given.
std::optional<std::string> optional_header_text(const HeaderLookup& headers, std::string_view name) {
  auto value = headers(name);
  if (!value || !is_header_value(*value)) return std::nullopt;
  return std::string(*value);
}

Result<void> write_file(const std::filesystem::path& path, const Bytes& bytes) {
  // The temporary file sits in the same folder so that the rename stays within one file system and
  // replaces the target in one step.
  std::filesystem::path temporary = path.parent_path() / ("tmp-" + path.filename().string());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check because buffered bytes may only be written now, and a failure in
    // that would otherwise go unnoticed.
    out.close();
    if (!out) return base::Err(StoreError::io(fmt::format("could not write {}", temporary.string())));
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return base::Err(StoreError::io(ec.message()));
  }
  return base::Ok();
}

}  // namespace

Result<std::string> header_text(const HeaderLookup& headers, std::string_view name) {
  auto value = optional_header_text(headers, name);
  if (!value) return base::Err(StoreError::io(fmt::format("missing header: {}", name)));
  return std::move(*value);
}

// Hands back the caller's own pointer without copying, so the result is valid only as long as the
// caller's body.
Result<const Bytes*> raw_body(const Bytes* body) {
  if (!body) return base::Err(StoreError::io("expected raw body"));
  return body;
}

JsonResult local_media_put(state::StoreState& state, const HeaderLookup& headers, const Bytes* body) {
  TRY_ASSIGN(std::string db, header_text(headers, "db"));
  TRY_ASSIGN(std::string encoded_name, header_text(headers, "name"));
  TRY_ASSIGN(std::string name, decode_name(encoded_name));
  TRY_ASSIGN(std::string mime, header_text(headers, "mime"));
  std::optional<std::string> hash = optional_header_text(headers, "hash");
  TRY_ASSIGN(const Bytes* bytes, raw_body(body));
  TRY_ASSIGN(std::string key, state.with_database(db, [&](sqlite::Connection& research) {
    return localdb::insert_media(research, name, mime, *bytes, hash);
  }));
  Json out = Json::object();
  out["key"] = std::move(key);
  out["size"] = bytes->size();
  return out;
}

JsonResult local_media_put_keyed(state::StoreState& state, const HeaderLookup& headers, const Bytes* body) {
  TRY_ASSIGN(std::string db, header_text(headers, "db"));
  TRY_ASSIGN(std::string key, header_text(headers, "key"));
  TRY_ASSIGN(const Bytes* bytes, raw_body(body));
  TRY_VOID(state.with_database(db, [&](sqlite::Connection& research) {
    // The key is passed twice and the mime type is fixed, since this command reads no name or mime
    // header.
    return localdb::media_put_keyed(research, key, key, kMimeType, *bytes);
  }));
  return Json(nullptr);
}

Result<Bytes> local_media_get_bytes(state::StoreState& state, std::string_view db,
                                                      std::string_view key) {
  TRY_ASSIGN(std::optional<Bytes> bytes, state.with_database(db, [&](sqlite::Connection& research) {
    return localdb::media_bytes(research, key);
  }));
  // Tells an absent attachment from an empty one: no value is an error, while zero bytes are
  // returned as they are.
  if (!bytes) return base::Err(StoreError::io(fmt::format("media {} not found", key)));
  return std::move(*bytes);
}

// "scans/Figure.PDF" gives "pdf", and "a.tar.gz" gives "gz". Names such as ".notes" or "report."
// have no usable extension, so the mime table decides, and an unlisted type gives an empty result.
std::string media_file_extension(std::string_view name, std::string_view mime) {
  std::string_view file = name.substr(name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1);
  std::string extension;
  auto dot = file.rfind('.');
  if (dot != std::string_view::npos && dot != 0 && dot + 1 < file.size() && base::text::is_valid_utf8(file.substr(dot + 1))) {
    for (char c : file.substr(dot + 1)) extension.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  } else {
    for (const auto& entry : kMimeExtensions)
      if (entry.mime == mime) extension = entry.extension;
  }
  // A name's own extension that fails this test gives an empty result, without falling back to the
  // mime type: "x.p-g" with image/png ends up with none.
  bool plain = std::all_of(extension.begin(), extension.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
  return plain ? extension : std::string();
}

JsonResult local_media_file(state::StoreState& state, std::string_view db, std::string_view key) {
  // Checked first because the key later becomes part of a file name.
  TRY_VOID(check_path_segment(key));
  TRY_ASSIGN(std::optional<localdb::MediaFile> media, state.with_database(db, [&](sqlite::Connection& research) {
    return localdb::get_media_file(research, key);
  }));
  if (!media) return base::Err(StoreError::io(fmt::format("media {} not found", key)));

  // db passed the path-segment check of with_database, key the one above, and the
  // extension holds letters and digits only: the path stays inside the media folder.
  std::filesystem::path folder = state.media_blob_path(db);
  std::error_code ec;
  // A folder that already exists is not an error here.
  std::filesystem::create_directories(folder, ec);
  if (ec) return base::Err(StoreError::io(ec.message()));
  std::string extension = media_file_extension(media->name, media->mime);
  std::filesystem::path path = folder / (extension.empty() ? std::string(key) : fmt::format("{}.{}", key, extension));
  auto size = std::filesystem::file_size(path, ec);
  // ec is set when the file is missing. Only the length is compared, so a copy of equal length is
  // kept without looking at its content.
  if (ec || size != media->bytes.size()) TRY_VOID(write_file(path, media->bytes));
  Json out = Json::object();
  out["path"] = path.string();
  return out;
}

}  // namespace store::commands

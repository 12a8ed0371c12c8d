// Depth scan, then nlohmann's parser on a text known to be shallow enough, its tree
// built by nlohmann's own builder with the byte lists set apart.
#include "base/json/command_body.h"

#include <cstdint>
#include <vector>

namespace base::json {
namespace {

using Json = nlohmann::ordered_json;

// Hands every event to nlohmann's tree builder, except the elements of an array that is
// a member of the outermost object: those are gathered as bytes while they are
// integers 0 to 255. Anything else in the array spills the gathered bytes back as
// numbers and the array goes on as usual.
class ByteListBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit ByteListBuilder(Json& root) : dom_(root, false) {}

  bool null() { return spill() && dom_.null(); }
  bool boolean(bool value) { return spill() && dom_.boolean(value); }
  bool number_integer(number_integer_t value) { return spill() && dom_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) {
    if (gathering_ && value <= 0xFF) {
      bytes_.push_back(static_cast<std::uint8_t>(value));
      return true;
    }
    return spill() && dom_.number_unsigned(value);
  }
  bool number_float(number_float_t value, const string_t& text) { return spill() && dom_.number_float(value, text); }
  bool string(string_t& value) { return spill() && dom_.string(value); }
  bool binary(binary_t& value) { return spill() && dom_.binary(value); }
  bool start_object(std::size_t length) {
    if (depth_++ == 0) root_is_object_ = true;
    return spill() && dom_.start_object(length);
  }
  bool key(string_t& value) { return dom_.key(value); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t length) {
    if (depth_++ == 1 && root_is_object_) {
      gathering_ = true;
      bytes_.clear();
      return true;
    }
    return spill() && dom_.start_array(length);
  }
  bool end_array() {
    --depth_;
    if (!gathering_) return dom_.end_array();
    gathering_ = false;
    if (bytes_.size() >= kMinByteListLength) {
      binary_t binary(std::move(bytes_));
      bytes_ = {};
      return dom_.binary(binary);
    }
    return replay() && dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
    error_ = ex.what();
    return dom_.parse_error(position, token, ex);
  }

  const std::string& error() const { return error_; }

 private:
  // The array gathered so far, opened in the tree as numbers.
  bool replay() {
    if (!dom_.start_array(static_cast<std::size_t>(-1))) return false;
    for (std::uint8_t byte : bytes_) {
      if (!dom_.number_unsigned(byte)) return false;
    }
    bytes_ = {};
    return true;
  }
  bool spill() {
    if (!gathering_) return true;
    gathering_ = false;
    return replay();
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::size_t depth_ = 0;
  bool root_is_object_ = false;
  bool gathering_ = false;
  std::vector<std::uint8_t> bytes_;
  std::string error_;
};

}  // namespace

bool within_nesting_limit(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNestedLevels) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

Result<nlohmann::ordered_json, std::string> parse_command_body(std::string_view text) {
  if (!within_nesting_limit(text)) return Err(std::string(kNestingLimitText));
  try {
    Json value;
    ByteListBuilder builder(value);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
      return Err(builder.error().empty() ? std::string("the text is not JSON") : builder.error());
    }
    return value;
  } catch (const std::exception& e) {
    return Err(std::string(e.what()));
  }
}

Result<nlohmann::ordered_json, std::string> parse_bounded_json(std::string_view text) {
  if (!within_nesting_limit(text)) return Err(std::string(kNestingLimitText));
  try {
    return nlohmann::ordered_json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    return Err(std::string(e.what()));
  }
}

nlohmann::ordered_json plain_json(const nlohmann::ordered_json& value) {
  if (!value.is_binary()) return value;
  Json list = Json::array();
  list.get_ref<Json::array_t&>().reserve(value.get_binary().size());
  for (std::uint8_t byte : value.get_binary()) list.push_back(byte);
  return list;
}

}  // namespace base::json

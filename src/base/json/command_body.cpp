// Depth scan, then nlohmann's parser on a text known to be shallow enough, its tree
// built by nlohmann's own builder with the byte lists set apart.
#include "base/json/command_body.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <vector>

namespace base::json {
namespace {

using Json = nlohmann::ordered_json;

// Hands every event to nlohmann's tree builder, except the elements of an array that is
// a member of the outermost object: those are gathered as bytes while they are
// integers 0 to 255. Anything else in the array spills the gathered bytes back as
// numbers and the array goes on as usual, unless the bytes went to a spool file: then
// the element is kept as the list's fault and the rest of the list is skipped. Nesting
// is counted here, so a body too deep stops as soon as it is.
class ByteListBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  ByteListBuilder(Json& root, const BodyReading& reading)
      : dom_(root, false), spool_dir_(reading.spool_dir),
        spool_length_(std::max(reading.spool_length, kMinByteListLength)) {}

  bool null() {
    return follow(route([] { return Json(nullptr); }), [&] { return dom_.null(); });
  }
  bool boolean(bool value) {
    return follow(route([&] { return Json(value); }), [&] { return dom_.boolean(value); });
  }
  bool number_integer(number_integer_t value) {
    return follow(route([&] { return Json(value); }), [&] { return dom_.number_integer(value); });
  }
  bool number_unsigned(number_unsigned_t value) {
    if (gathering_ && value <= 0xFF) return gather(static_cast<std::uint8_t>(value));
    return follow(route([&] { return Json(value); }), [&] { return dom_.number_unsigned(value); });
  }
  bool number_float(number_float_t value, const string_t& text) {
    return follow(route([&] { return Json(value); }), [&] { return dom_.number_float(value, text); });
  }
  bool string(string_t& value) {
    return follow(route([&] { return Json(value); }), [&] { return dom_.string(value); });
  }
  bool binary(binary_t& value) {
    return follow(route([&] { return Json(value); }), [&] { return dom_.binary(value); });
  }
  bool start_object(std::size_t length) {
    if (!deeper()) return false;
    if (depth_ == 1) root_is_object_ = true;
    return follow(route([] { return Json::object(); }), [&] { return dom_.start_object(length); });
  }
  bool key(string_t& value) { return skipping_ || dom_.key(value); }
  bool end_object() {
    --depth_;
    return skipping_ || dom_.end_object();
  }
  bool start_array(std::size_t length) {
    if (!deeper()) return false;
    if (depth_ == 2 && root_is_object_) {
      gathering_ = true;
      bytes_.clear();
      return true;
    }
    return follow(route([] { return Json::array(); }), [&] { return dom_.start_array(length); });
  }
  bool end_array() {
    if (--depth_ > 1 && skipping_) return true;
    if (!gathering_ && !skipping_) return dom_.end_array();
    gathering_ = false;
    skipping_ = false;
    if (spooled_) return end_spooled();
    if (bytes_.size() >= kMinByteListLength) {
      binary_t binary(std::move(bytes_));
      bytes_ = {};
      return dom_.binary(binary);
    }
    return replay() && dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
    if (!fault_) fault_ = BodyError{BodyFault::NotJson, ex.what()};
    return dom_.parse_error(position, token, ex);
  }

  const std::optional<BodyError>& fault() const { return fault_; }
  std::vector<std::shared_ptr<const SpooledList>> take_spooled() { return std::move(lists_); }

 private:
  static constexpr std::size_t kSpoolWriteBytes = std::size_t{1} << 16;

  bool deeper() {
    if (++depth_ <= kMaxNestedLevels) return true;
    fault_ = BodyError{BodyFault::TooDeep, std::string(kNestingLimitText)};
    return false;
  }
  bool gather(std::uint8_t byte) {
    bytes_.push_back(byte);
    if (spooled_) return bytes_.size() < kSpoolWriteBytes || flush();
    if (bytes_.size() < spool_length_ || !spool_dir_) return true;
    auto file = io::AnonymousFile::create(*spool_dir_);
    if (!file.ok()) return spool_failed(file.error());
    spooled_ = std::make_shared<SpooledList>(SpooledList{std::move(file).value(), 0, std::nullopt});
    return flush();
  }
  bool flush() {
    if (auto wrote = spooled_->file.append(bytes_); !wrote.ok()) return spool_failed(wrote.error());
    spooled_->size += bytes_.size();
    bytes_.clear();
    return true;
  }
  bool spool_failed(const std::string& why) {
    fault_ = BodyError{BodyFault::Unreadable, "a byte list could not be spooled: " + why};
    return false;
  }
  enum class Route { Tree, Drop, Stop };
  // Where an event other than a byte goes. Met while gathering, a spooled list keeps
  // the element as its fault (a container's own events are dropped from here on); a
  // list in memory is spilled into the tree.
  template <class Element>
  Route route(const Element& element) {
    if (skipping_) return Route::Drop;
    if (!gathering_) return Route::Tree;
    gathering_ = false;
    if (!spooled_) return replay() ? Route::Tree : Route::Stop;
    if (!flush()) return Route::Stop;
    spooled_->fault = element();
    skipping_ = true;
    return Route::Drop;
  }
  template <class Build>
  static bool follow(Route route, const Build& build) {
    return route == Route::Tree ? build() : route == Route::Drop;
  }
  bool end_spooled() {
    if (!spooled_->fault && !flush()) return false;
    const std::size_t index = lists_.size();
    lists_.push_back(std::move(spooled_));
    spooled_.reset();
    bytes_ = {};
    std::vector<std::uint8_t> tag(sizeof(std::uint64_t));
    for (std::size_t i = 0; i < tag.size(); ++i) tag[i] = static_cast<std::uint8_t>(index >> (8 * i));
    binary_t binary(std::move(tag), kSpooledListSubtype);
    return dom_.binary(binary);
  }
  // The array gathered so far, opened in the tree as numbers.
  bool replay() {
    if (!dom_.start_array(static_cast<std::size_t>(-1))) return false;
    for (std::uint8_t byte : bytes_) {
      if (!dom_.number_unsigned(byte)) return false;
    }
    bytes_ = {};
    return true;
  }
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  const std::optional<std::filesystem::path>& spool_dir_;
  const std::size_t spool_length_;
  std::size_t depth_ = 0;
  bool root_is_object_ = false;
  bool gathering_ = false;
  // Inside a spooled list after its fault: its remaining events are dropped.
  bool skipping_ = false;
  std::vector<std::uint8_t> bytes_;
  std::shared_ptr<SpooledList> spooled_;
  std::vector<std::shared_ptr<const SpooledList>> lists_;
  std::optional<BodyError> fault_;
};

// A body's pieces as a stream buffer for nlohmann's stream reader; stops at the first
// piece that fails or passes the size bound, and remembers why.
class PieceBuffer : public std::streambuf {
 public:
  PieceBuffer(const BodyPieces& pieces, std::uint64_t max_bytes) : pieces_(pieces), max_bytes_(max_bytes) {}
  const std::optional<BodyError>& fault() const { return fault_; }

 protected:
  int_type underflow() override {
    if (fault_ || ended_) return traits_type::eof();
    auto got = pieces_(buffer_.data(), buffer_.size());
    if (!got.ok()) {
      fault_ = BodyError{BodyFault::Unreadable, got.error()};
      return traits_type::eof();
    }
    if (*got == 0) {
      ended_ = true;
      return traits_type::eof();
    }
    read_ += *got;
    if (read_ > max_bytes_) {
      fault_ = BodyError{BodyFault::TooLarge, "the body is larger than " + std::to_string(max_bytes_) + " bytes"};
      return traits_type::eof();
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + *got);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 16;
  const BodyPieces& pieces_;
  std::uint64_t max_bytes_;
  std::uint64_t read_ = 0;
  bool ended_ = false;
  std::vector<char> buffer_ = std::vector<char>(kPieceBytes);
  std::optional<BodyError> fault_;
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

Result<CommandBody, BodyError> read_command_body(const BodyPieces& pieces, const BodyReading& reading) {
  try {
    PieceBuffer buffer(pieces, reading.max_bytes);
    std::istream stream(&buffer);
    CommandBody body;
    ByteListBuilder builder(body.value, reading);
    const bool parsed = Json::sax_parse(stream, &builder);
    // The stream's own fault first: the parser only saw the body end early.
    if (buffer.fault()) return Err(*buffer.fault());
    if (builder.fault()) return Err(*builder.fault());
    if (!parsed) return Err(BodyError{BodyFault::NotJson, "the text is not JSON"});
    body.spooled = builder.take_spooled();
    return body;
  } catch (const std::exception& e) {
    return Err(BodyError{BodyFault::NotJson, e.what()});
  }
}

Result<nlohmann::ordered_json, std::string> parse_command_body(std::string_view text) {
  auto body = read_command_body(
      [&text](char* buffer, std::size_t capacity) -> Result<std::size_t, std::string> {
        const std::size_t n = std::min(capacity, text.size());
        std::copy_n(text.data(), n, buffer);
        text.remove_prefix(n);
        return n;
      },
      BodyReading{});
  if (!body.ok()) return Err(std::move(body.error().text));
  return std::move(body->value);
}

std::optional<std::size_t> spooled_list_index(const nlohmann::ordered_json& value) {
  if (!value.is_binary() || !value.get_binary().has_subtype() ||
      value.get_binary().subtype() != kSpooledListSubtype || value.get_binary().size() != sizeof(std::uint64_t)) {
    return std::nullopt;
  }
  std::uint64_t index = 0;
  for (std::size_t i = 0; i < sizeof index; ++i) index |= std::uint64_t{value.get_binary()[i]} << (8 * i);
  return static_cast<std::size_t>(index);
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

/*
 * Sends messages to a page's callback, asks whether the page has room for more, and parses the
 * text that names a channel. Each send or room check first locks the weak reference, so the view
 * lives through the call without the channel owning it.
 */
#include "framework/core/channel.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "framework/core/webview.h"

namespace framework {

bool Channel::send(const nlohmann::ordered_json& message) const {
  // With the replace handler, invalid UTF-8 in a string becomes U+FFFD instead of making dump
  // throw.
  return send_text(message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

bool Channel::send_text(std::string json) const {
  auto wv = webview_.lock();
  if (!wv) return false;
  wv->deliver_channel_message(id_, std::move(json));
  return true;
}

bool Channel::has_room() const {
  auto wv = webview_.lock();
  return !wv || wv->channel_has_room(id_);
}

void Channel::when_room(std::function<void()> resume) const {
  auto wv = webview_.lock();
  // Resuming at once lets a waiting sender go on to a send that returns false, rather than wait
  // forever.
  if (!wv) return resume();
  wv->when_channel_has_room(id_, std::move(resume));
}

std::optional<std::uint32_t> Channel::parse_reference(std::string_view text) {
  if (text.substr(0, kChannelPrefix.size()) != kChannelPrefix) return std::nullopt;
  auto digits = text.substr(kChannelPrefix.size());
  // One leading "+" is part of the decimal form the page may write; from_chars takes none.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
  std::uint32_t id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // The whole text must be used and fit 32 bits: "12x" stops early and 4294967296 is out of range,
  // so neither gives an id.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return id;
}

}  // namespace framework

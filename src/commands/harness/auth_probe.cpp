/*
 * Finds out whether an account is signed in by running the harness program and reading what it
 * leaves behind. probe_auth starts the run and hands the captured output to read_claude_status,
 * which goes by the JSON on standard output, or to read_codex_status, which goes by the exit code
 * and then looks for e-mail and plan in auth.json. A run or claude output that cannot be read
 * gives kNoAnswer, while unreadable codex credentials only leave the identity out.
 */
#include "commands/harness/auth_probe.h"

#include <sodium.h>

#include <cstdlib>

#include "base/json/json_value_reader.h"
#include "base/text/unicode_space.h"
#include "base/text/utf8.h"
#include "commands/harness/harness_child.h"
#include "commands/harness/harness_log.h"
#include "commands/harness/private_files.h"
#include "platform/processes/run_captured.h"

namespace commands::harness {

namespace {

using Json = nlohmann::ordered_json;

// The claim under which OpenAI's tokens keep their account details.
constexpr std::string_view kOpenAiAuthClaim = "https://api.openai.com/auth";
// These must stay in lower case, because they are searched for in text that lower_for_hints has
// already lowered.
constexpr std::string_view kSignedOutHints[] = {"not logged in", "not signed in", "codex login"};

// Gives none for a value that is not an object, a missing key or a member that is not a string, so
// callers can pass parsed JSON without checking it.
std::optional<std::string> string_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(std::string(key));
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// ASCII lower-casing finds every match a full Unicode lower-casing would: the only
// non-ASCII capital that lower-cases to a lone ASCII letter is the Kelvin sign, and
// no phrase holds a "k".
std::string lower_for_hints(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Padding is stripped first because the no-padding variant refuses it.
std::optional<std::string> base64url_decode(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // Four characters decode to three bytes, so a buffer as long as the text is large enough: 8
  // characters give 6 bytes, and the resize below drops the other 2.
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

}  // namespace

AuthProbe read_claude_status(std::string_view out) {
  auto trimmed = base::text::trim_white_space(out);
  auto value = base::json::read_json_value(trimmed);
  if (!value.ok() || !value->is_object()) return {};
  auto method = value->find("authMethod");
  if (method == value->end() || !method->is_string()) return {};
  // A readable answer naming another method counts as signed out, unlike output without a string
  // authMethod, which is no answer.
  if (method->get_ref<const std::string&>() != "claude.ai") return AuthProbe{AuthProbe::Outcome::kSignedOut, {}};
  AccountIdentity identity{string_member(*value, "email"), string_member(*value, "subscriptionType")};
  return AuthProbe{AuthProbe::Outcome::kSignedIn, identity};
}

std::optional<AccountIdentity> codex_identity(std::string_view auth_json) {
  auto doc = base::json::read_json_value(auth_json);
  if (!doc.ok() || !doc->is_object()) return std::nullopt;
  auto tokens = doc->find("tokens");
  if (tokens == doc->end() || !tokens->is_object()) return std::nullopt;
  auto token = tokens->find("id_token");
  if (token == tokens->end() || !token->is_string()) return std::nullopt;
  std::string_view text = token->get_ref<const std::string&>();
  auto first = text.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  auto rest = text.substr(first + 1);
  // Only the middle part of the token is decoded: for "h.c.s", rest is "c.s" and "c" is taken.
  // Without a second dot, find gives npos and substr takes all of rest.
  auto claims_text = base64url_decode(rest.substr(0, rest.find('.')));
  if (!claims_text) return std::nullopt;
  auto claims = base::json::read_json_value(*claims_text);
  if (!claims.ok()) return std::nullopt;
  AccountIdentity identity;
  identity.email = string_member(*claims, "email");
  if (claims->is_object()) {
    auto auth = claims->find(std::string(kOpenAiAuthClaim));
    if (auth != claims->end()) identity.plan = string_member(*auth, "chatgpt_plan_type");
  }
  return identity;
}

std::optional<std::filesystem::path> codex_home(const std::optional<std::filesystem::path>& account_folder) {
  if (account_folder) return account_folder;
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset, since joining it would give the relative path ".codex".
  if (!home || !*home) return std::nullopt;
  return std::filesystem::path(home) / ".codex";
}

AuthProbe read_codex_status(int exit_code, std::string_view out, std::string_view err,
                            const std::optional<std::filesystem::path>& home) {
  if (exit_code != 0) {
    // A failing exit alone does not mean signed out; one of the phrases must appear in either
    // stream. Code 1 with "Not logged in" gives kSignedOut, code 1 with "network error" gives
    // kNoAnswer.
    auto joined = lower_for_hints(std::string(out) + std::string(err));
    for (auto hint : kSignedOutHints) {
      if (joined.find(hint) != std::string::npos) return AuthProbe{AuthProbe::Outcome::kSignedOut, {}};
    }
    return {};
  }
  // Exit code zero settles the sign-in. The steps below can only add an identity, and each failure
  // returns the answer without one.
  AuthProbe signed_in{AuthProbe::Outcome::kSignedIn, std::nullopt};
  if (!home) return signed_in;
  auto text = read_whole_file(*home / "auth.json");
  if (!text.ok() || !base::text::is_valid_utf8(*text)) return signed_in;
  signed_in.identity = codex_identity(*text);
  return signed_in;
}

// The parameters are taken by value so that the coroutine owns them across its suspension;
// account_folder is still read after the run.
boost::asio::awaitable<AuthProbe> probe_auth(HarnessKind kind, std::string program, std::filesystem::path cwd,
                                             std::optional<std::filesystem::path> account_folder,
                                             std::shared_ptr<platform::ProcessGroups> groups) {
  std::vector<std::string> args = kind == HarnessKind::Claude ? std::vector<std::string>{"auth", "status", "--json"}
                                                              : std::vector<std::string>{"login", "status"};
  auto options = harness_child(kind, program, std::move(args), cwd, account_folder);
  auto run = co_await platform::run_captured(std::move(options), std::move(groups));
  if (!run.ok()) {
    harness_log().warn("[harness] auth probe did not answer kind={}", kind_display(kind));
    co_return AuthProbe{};
  }
  auto out = base::text::lossy_utf8(run->out);
  if (kind == HarnessKind::Claude) co_return read_claude_status(out);
  // A child ended by a signal has no exit code: it counts as a failing one.
  int code = run->status.code.value_or(-1);
  co_return read_codex_status(code, out, base::text::lossy_utf8(run->err), codex_home(account_folder));
}

}  // namespace commands::harness

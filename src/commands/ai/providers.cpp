// The provider table.
#include "commands/ai/providers.h"

#include <array>

namespace commands::ai {
namespace {

// Static storage: find_provider hands out pointers into this table, and they stay valid for the
// life of the program.
constexpr std::array<Provider, 3> kProviders = {{
    {"anthropic", "https://api.anthropic.com", "anthropic_api_key", "x-api-key", false},
    {"openai", "https://api.openai.com", "openai_api_key", "authorization", true},
    {"gemini", "https://generativelanguage.googleapis.com", "gemini_api_key", "x-goog-api-key", false},
}};

}  // namespace

std::string Provider::auth_value(std::string_view key) const {
  return bearer ? "Bearer " + std::string(key) : std::string(key);
}

const Provider* find_provider(std::string_view name) {
  // An exact match, so "OpenAI" finds nothing; exchange_key and prepare_request both have to
  // handle the null that follows.
  for (const auto& provider : kProviders) {
    if (provider.name == name) return &provider;
  }
  return nullptr;
}

}  // namespace commands::ai

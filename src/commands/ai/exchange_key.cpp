/*
 * Gives the base that prepare_request would send the same request to, so the two must keep
 * choosing alike between default and checked upstream.
 */
#include "commands/ai/exchange_key.h"

#include "commands/ai/endpoint.h"
#include "commands/ai/providers.h"

namespace commands::ai {

std::string exchange_key(const ProxyRequest& request) {
  const Provider* provider = find_provider(request.provider);
  if (!provider) return {};
  if (!request.upstream) return std::string(provider->default_base);
  auto base = check_endpoint(*request.upstream);
  return base.ok() ? *base : std::string();
}

}  // namespace commands::ai

// Tool-server secrets in a codex command line move to the child's environment: the
// overrides then name variables, which codex reads, and nothing secret is left in the
// arguments that every local user can read.
#include <gtest/gtest.h>

#include "commands/agent_runs/codex_secrets.h"

namespace commands::agent_runs {
namespace {

using Args = std::vector<std::string>;
using Vars = std::vector<std::pair<std::string, std::string>>;

TEST(CodexSecrets, OverridesHoldingATokenNameAVariableInstead) {
  struct Case {
    std::string name;
    Args args;
    Args expected;
    Vars env;
  };
  // Variable names are built from the server name and the field, in capitals with hyphens turned
  // into underscores: "my-srv" gives VANTRELO_MCP_MY_SRV_BEARER_TOKEN, and header X-Extra of
  // server "v" gives VANTRELO_MCP_V_HEADER_X_EXTRA. The key changes along with the value,
  // bearer_token to bearer_token_env_var and http_headers to env_http_headers. Quotes around a
  // TOML string do not reach the variable; bare text is taken whole, spaces included. In the row
  // with the url, the bearer_token argument follows another value instead of a flag, so it is no
  // override and stays.
  const Case cases[] = {
      {"bearer token as a TOML string",
       {"exec", "-c", R"(mcp_servers.vantrelo.bearer_token="t0k")"},
       {"exec", "-c", R"(mcp_servers.vantrelo.bearer_token_env_var="VANTRELO_MCP_VANTRELO_BEARER_TOKEN")"},
       {{"VANTRELO_MCP_VANTRELO_BEARER_TOKEN", "t0k"}}},
      {"bearer token as bare text, under --config",
       {"--config", "mcp_servers.my-srv.bearer_token=abc def"},
       {"--config", R"(mcp_servers.my-srv.bearer_token_env_var="VANTRELO_MCP_MY_SRV_BEARER_TOKEN")"},
       {{"VANTRELO_MCP_MY_SRV_BEARER_TOKEN", "abc def"}}},
      {"one header",
       {"-c", R"(mcp_servers.vantrelo.http_headers.Authorization="Bearer t0k")"},
       {"-c", R"(mcp_servers.vantrelo.env_http_headers.Authorization="VANTRELO_MCP_VANTRELO_HEADER_AUTHORIZATION")"},
       {{"VANTRELO_MCP_VANTRELO_HEADER_AUTHORIZATION", "Bearer t0k"}}},
      {"a table of headers",
       {"-c", R"(mcp_servers.v.http_headers={ Authorization = "Bearer t0k", X-Extra = "x" })"},
       {"-c", R"(mcp_servers.v.env_http_headers={ Authorization = "VANTRELO_MCP_V_HEADER_AUTHORIZATION", X-Extra = "VANTRELO_MCP_V_HEADER_X_EXTRA" })"},
       {{"VANTRELO_MCP_V_HEADER_AUTHORIZATION", "Bearer t0k"}, {"VANTRELO_MCP_V_HEADER_X_EXTRA", "x"}}},
      {"other overrides and a value not after -c stay",
       {"-c", R"(mcp_servers.vantrelo.url="http://127.0.0.1:1/mcp")", R"(mcp_servers.v.bearer_token="plain")",
        "-c", "model=o3"},
       {"-c", R"(mcp_servers.vantrelo.url="http://127.0.0.1:1/mcp")", R"(mcp_servers.v.bearer_token="plain")",
        "-c", "model=o3"},
       {}},
      {"a token that is not text is left for codex to refuse",
       {"-c", "mcp_servers.v.bearer_token=12"}, {"-c", "mcp_servers.v.bearer_token=12"}, {}},
  };
  for (const auto& c : cases) {
    // The call rewrites its arguments in place, so it works on a copy and the row stays as it was.
    Args args = c.args;
    platform::Environment env;
    move_codex_secrets_to_env(args, env);
    EXPECT_EQ(args, c.expected) << c.name;
    // Entries compare as a list, so the order counts too: Authorization comes before X-Extra, as
    // in the table of headers.
    EXPECT_EQ(env.entries(), c.env) << c.name;
  }
}

}  // namespace
}  // namespace commands::agent_runs

// Drives the local tool server with the MCP SDK's own client over its Streamable
// HTTP transport, configured from the client configuration text that mcp_start
// returns. Prints one JSON line with what the server answered.
//
// The SDK (1.x) speaks revisions up to 2025-11-25 and opens every connection with
// `initialize`, which the stateless 2026-07-28 revision no longer has. So the
// client is connected as a resumed session (which skips `initialize`), the
// revision is set on the transport, every request carries the revision and the
// client capabilities in `params._meta`, and a fetch hook repeats the method and
// the tool name in the `Mcp-Method` and `Mcp-Name` headers.
//
// usage: node sdk_client.mjs <sdk package dir> <config json> <tool> <arguments json>
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [sdkDir, configText, toolName, argumentsText] = process.argv.slice(2);
const load = (rel) => import(pathToFileURL(path.join(sdkDir, 'dist/esm', rel)).href);
const { Client } = await load('client/index.js');
const { StreamableHTTPClientTransport } = await load('client/streamableHttp.js');
const { ResultSchema } = await load('types.js');

const REVISION = '2026-07-28';
const meta = {
  'io.modelcontextprotocol/protocolVersion': REVISION,
  'io.modelcontextprotocol/clientCapabilities': {},
};

const server = JSON.parse(configText).mcpServers.vantrelo;

function withMethodHeaders(input, init) {
  const headers = new Headers(init?.headers);
  if (init?.method === 'POST' && typeof init.body === 'string') {
    const message = JSON.parse(init.body);
    if (typeof message.method === 'string') headers.set('mcp-method', message.method);
    if (message.method === 'tools/call') headers.set('mcp-name', String(message.params?.name ?? null));
  }
  return fetch(input, { ...init, headers });
}

const transport = new StreamableHTTPClientTransport(new URL(server.url), {
  sessionId: 'stateless',
  fetch: withMethodHeaders,
  requestInit: { headers: server.headers },
});
transport.setProtocolVersion(REVISION);
const client = new Client({ name: 'vantrelo-test-client', version: '1.0.0' });
await client.connect(transport);

const discover = await client.request({ method: 'server/discover', params: { _meta: meta } }, ResultSchema);
const listed = await client.listTools({ _meta: meta });
const called = await client.callTool({ name: toolName, arguments: JSON.parse(argumentsText), _meta: meta });
await client.close();

process.stdout.write(JSON.stringify({ discover, tools: listed.tools, call: called }) + '\n');

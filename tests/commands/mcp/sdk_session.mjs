// Connects the MCP SDK's own client to the local tool server from the client
// configuration text that mcp_start returns.
//
// The SDK (1.x) speaks revisions up to 2025-11-25 and opens every connection with
// `initialize`, which the stateless 2026-07-28 revision no longer has. So the
// client is connected as a resumed session (which skips `initialize`), the
// revision is set on the transport, every request carries the revision and the
// client capabilities in `params._meta` (see `meta`), and a fetch hook repeats
// the method and the tool name in the `Mcp-Method` and `Mcp-Name` headers.
import path from 'node:path';
import { pathToFileURL } from 'node:url';

export const REVISION = '2026-07-28';
export const meta = {
  'io.modelcontextprotocol/protocolVersion': REVISION,
  'io.modelcontextprotocol/clientCapabilities': {},
};

function withMethodHeaders(input, init) {
  const headers = new Headers(init?.headers);
  if (init?.method === 'POST' && typeof init.body === 'string') {
    const message = JSON.parse(init.body);
    if (typeof message.method === 'string') headers.set('mcp-method', message.method);
    if (message.method === 'tools/call') headers.set('mcp-name', String(message.params?.name ?? null));
  }
  return fetch(input, { ...init, headers });
}

// Returns { client, ResultSchema } with the client connected.
export async function connectSdkClient(sdkDir, configText) {
  const load = (rel) => import(pathToFileURL(path.join(sdkDir, 'dist/esm', rel)).href);
  const { Client } = await load('client/index.js');
  const { StreamableHTTPClientTransport } = await load('client/streamableHttp.js');
  const { ResultSchema } = await load('types.js');

  const server = JSON.parse(configText).mcpServers.vantrelo;
  const transport = new StreamableHTTPClientTransport(new URL(server.url), {
    sessionId: 'stateless',
    fetch: withMethodHeaders,
    requestInit: { headers: server.headers },
  });
  transport.setProtocolVersion(REVISION);
  const client = new Client({ name: 'vantrelo-test-client', version: '1.0.0' });
  await client.connect(transport);
  return { client, ResultSchema };
}

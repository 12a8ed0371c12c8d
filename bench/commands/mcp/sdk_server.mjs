// The reference: a tools/list server built with the npm MCP SDK the way its
// documentation builds a stateless Streamable HTTP server with JSON responses (a
// fresh server and transport per request). Prints its port on stdout.
//
// usage: node sdk_server.mjs <sdk package dir>
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { TOOLS } from './tools.mjs';

const sdkDir = process.argv[2];
const load = (rel) => import(pathToFileURL(path.join(sdkDir, 'dist/esm', rel)).href);
const { Server } = await load('server/index.js');
const { StreamableHTTPServerTransport } = await load('server/streamableHttp.js');
const { ListToolsRequestSchema } = await load('types.js');

const httpServer = http.createServer(async (req, res) => {
  const chunks = [];
  for await (const chunk of req) chunks.push(chunk);
  const body = JSON.parse(Buffer.concat(chunks).toString('utf8'));
  const server = new Server({ name: 'sdk-reference', version: '1' }, { capabilities: { tools: {} } });
  server.setRequestHandler(ListToolsRequestSchema, async () => ({ tools: TOOLS }));
  const transport = new StreamableHTTPServerTransport({ sessionIdGenerator: undefined, enableJsonResponse: true });
  res.on('close', () => {
    void transport.close();
    void server.close();
  });
  await server.connect(transport);
  await transport.handleRequest(req, res, body);
});
httpServer.keepAliveTimeout = 60000;
httpServer.listen(0, '127.0.0.1', () => process.stdout.write(`${httpServer.address().port}\n`));

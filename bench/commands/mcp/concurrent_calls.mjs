// Many tool calls at once through the npm MCP SDK client, each client on its own
// connection: starts `count` clients, calls `tool` from all of them together and prints
// {answered, errors, ms} as JSON (ms: from the first call to the last answer).
//
// usage: node concurrent_calls.mjs <sdk package dir> <config json> <tool> <count>
import { connectSdkClient, meta } from '../../../tests/commands/mcp/sdk_session.mjs';

const [sdkDir, configText, toolName, countText] = process.argv.slice(2);
const count = Number(countText);
const clients = await Promise.all(Array.from({ length: count }, () => connectSdkClient(sdkDir, configText)));
const started = process.hrtime.bigint();
const results = await Promise.allSettled(
  clients.map(({ client }, i) => client.callTool({ name: toolName, arguments: { i }, _meta: meta }, undefined, {
    timeout: 600000,
  })));
const ms = Number(process.hrtime.bigint() - started) / 1e6;
let answered = 0;
let errors = 0;
for (const r of results) {
  if (r.status === 'fulfilled' && r.value.isError === false) answered += 1;
  else errors += 1;
}
await Promise.all(clients.map(({ client }) => client.close()));
process.stdout.write(JSON.stringify({ answered, errors, ms }) + '\n');

// Loads of the npm MCP SDK client against a tool-server session, for the load tests:
//
//   clients N TOOL   N clients, each on its own connection, call TOOL once, together
//   parallel N TOOL  one client makes N calls of TOOL at once
//   list N           one client lists the tools N times, 8 calls at a time
//
// Prints {answered, errors, firstError} as one JSON line and exits with 0 only when every
// call was answered without error. Past `limit_ms` it prints what it has and exits with
// 1: a call that is never answered must fail the run, not hang it.
//
// usage: node sdk_load.mjs <sdk package dir> <config json> <limit_ms> <mode> <count> [tool]
import { connectSdkClient, meta } from '../commands/mcp/sdk_session.mjs';

const [sdkDir, configText, limitText, mode, countText, toolName] = process.argv.slice(2);
const count = Number(countText);
const figures = { answered: 0, errors: 0, firstError: undefined };
const report = () => process.stdout.write(JSON.stringify(figures) + '\n');
setTimeout(() => {
  report();
  process.exit(1);
}, Number(limitText)).unref();

const noted = (promise, ok) =>
  promise.then(
    (result) => (ok(result) ? (figures.answered += 1) : (figures.errors += 1)),
    (error) => {
      figures.errors += 1;
      figures.firstError ??= String(error?.message ?? error);
    },
  );
const call = (client, i) =>
  noted(client.callTool({ name: toolName, arguments: { i }, _meta: meta }, undefined, { timeout: 600000 }),
    (result) => result.isError === false && result.content?.[0]?.text === JSON.stringify({ i }));

let clients = [];
if (mode === 'clients') {
  clients = await Promise.all(Array.from({ length: count }, () => connectSdkClient(sdkDir, configText)));
  await Promise.all(clients.map(({ client }, i) => call(client, i)));
} else if (mode === 'parallel') {
  clients = [await connectSdkClient(sdkDir, configText)];
  await Promise.all(Array.from({ length: count }, (_, i) => call(clients[0].client, i)));
} else if (mode === 'list') {
  clients = [await connectSdkClient(sdkDir, configText)];
  const { client } = clients[0];
  for (let done = 0; done < count; done += 8) {
    const batch = Math.min(8, count - done);
    await Promise.all(Array.from({ length: batch }, () =>
      noted(client.listTools({ _meta: meta }), (listed) => Array.isArray(listed.tools))));
  }
} else {
  process.stderr.write(`unknown mode ${mode}\n`);
  process.exit(2);
}
await Promise.all(clients.map(({ client }) => client.close()));
report();
process.exit(figures.answered === count && figures.errors === 0 ? 0 : 1);

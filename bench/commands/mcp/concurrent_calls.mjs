// Many tool calls at once through the npm MCP SDK client, each client on its own
// connection: starts `count` clients, calls `tool` from all of them together and prints
// {answered, refused, errors, unanswered, ms, startNs} as JSON (ms: from the first call
// to the last answer; refused: answered 503, which the SDK does not retry; startNs: the
// first call on the monotonic clock, which the caller's steady clock shares). Past `limit_ms` it
// prints what it has, with the calls still open as unanswered, and exits with 1: a call
// that never reaches the server (a connection closed before its request was written
// leaves Node's fetch waiting for ever) must not hang the run.
//
// usage: node concurrent_calls.mjs <sdk package dir> <config json> <tool> <count> <limit_ms>
import { connectSdkClient, meta } from '../../../tests/commands/mcp/sdk_session.mjs';

const [sdkDir, configText, toolName, countText, limitText] = process.argv.slice(2);
const count = Number(countText);
const figures = { answered: 0, refused: 0, errors: 0, unanswered: count, ms: 0, startNs: '0' };
let firstError;
const report = () => process.stdout.write(JSON.stringify({ ...figures, firstError }) + '\n');
setTimeout(() => {
  report();
  process.exit(1);
}, Number(limitText)).unref();

const clients = await Promise.all(Array.from({ length: count }, () => connectSdkClient(sdkDir, configText)));
const started = process.hrtime.bigint();
figures.startNs = String(started);
await Promise.all(
  clients.map(({ client }, i) =>
    client.callTool({ name: toolName, arguments: { i }, _meta: meta }, undefined, { timeout: 600000 }).then(
      (result) => {
        if (result.isError === false) figures.answered += 1;
        else figures.errors += 1;
      },
      (error) => {
        if (error?.code === 503) figures.refused += 1;
        else figures.errors += 1;
        firstError ??= String(error?.message ?? error);
      },
    ).finally(() => {
      figures.unanswered -= 1;
      figures.ms = Number(process.hrtime.bigint() - started) / 1e6;
    })),
);
await Promise.all(clients.map(({ client }) => client.close()));
report();
process.exit(figures.answered === count ? 0 : 1);

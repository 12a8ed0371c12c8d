// End to end through the real command table: vantrelo-invoke --session plays the
// interface (mcp_start, answering the onCall events with mcp_resolve, mcp_stop)
// while the MCP SDK client lists the tools and calls them over HTTP.
//
// usage: node invoke_session_test.mjs <vantrelo-invoke> <sdk package dir>
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { connectSdkClient, meta } from './sdk_session.mjs';

const [invokeBin, sdkDir] = process.argv.slice(2);
const home = mkdtempSync(path.join(os.tmpdir(), 'mcp-invoke-'));
const child = spawn(invokeBin, ['--session'], {
  env: { ...process.env, XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config') },
  stdio: ['pipe', 'pipe', 'pipe'],
});

let callNumber = 0;
const answers = new Map();
const waiting = new Map();
function invoke(command, args) {
  callNumber += 1;
  child.stdin.write(`${command} ${JSON.stringify(args)}\n`);
  const n = callNumber;
  return new Promise((resolve) => {
    if (answers.has(n)) resolve(answers.get(n));
    else waiting.set(n, resolve);
  });
}
readline.createInterface({ input: child.stdout }).on('line', (line) => {
  const m = /^(result|error) (\d+) (.*)$/.exec(line);
  if (!m) return;  // log lines
  const answer = { ok: m[1] === 'result', value: JSON.parse(m[3]) };
  const n = Number(m[2]);
  if (waiting.has(n)) waiting.get(n)(answer);
  else answers.set(n, answer);
});

// The interface's side of the tools: `search` answers with content, `fail` reports
// an error, through mcp_resolve.
const events = [];
readline.createInterface({ input: child.stderr }).on('line', (line) => {
  const m = /^channel 7 (.*)$/.exec(line);
  if (!m) return;
  const event = JSON.parse(m[1]);
  events.push(event);
  if (event.kind !== 'call') return;
  if (event.name === 'search') {
    void invoke('mcp_resolve', {
      id: event.id,
      content: [{ type: 'text', text: `hits for ${event.arguments.q}` }],
      structured: { count: 3 },
    });
  } else {
    void invoke('mcp_resolve', { id: event.id, error: 'the database is locked' });
  }
});

const schema = { type: 'object', properties: { q: { type: 'string' } } };
const started = await invoke('mcp_start', {
  tools: [
    { name: 'search', description: 'Search patents', inputSchema: schema },
    { name: 'fail', inputSchema: { type: 'object' } },
  ],
  instructions: 'Prefer search.',
  onCall: '__CHANNEL__:7',
});
assert.equal(started.ok, true, JSON.stringify(started));
assert.deepEqual(Object.keys(started.value), ['url', 'config', 'token']);
assert.match(started.value.url, /^http:\/\/127\.0\.0\.1:\d+\/mcp$/);

const { client } = await connectSdkClient(sdkDir, started.value.config);
const listed = await client.listTools({ _meta: meta });
assert.deepEqual(listed.tools.map((t) => t.name), ['search', 'fail']);
assert.deepEqual(listed.tools[0].inputSchema, schema);

const hit = await client.callTool({ name: 'search', arguments: { q: 'perovskite' }, _meta: meta });
assert.deepEqual(hit.content, [{ type: 'text', text: 'hits for perovskite' }]);
assert.deepEqual(hit.structuredContent, { count: 3 });
assert.equal(hit.isError, false);

const failed = await client.callTool({ name: 'fail', arguments: {}, _meta: meta });
assert.equal(failed.isError, true);
assert.equal(failed.content[0].text, 'the database is locked');

assert.deepEqual(events.map((e) => [e.kind, e.name]), [['call', 'search'], ['call', 'fail']]);
assert.deepEqual(events[0].arguments, { q: 'perovskite' });

const stopped = await invoke('mcp_stop', { token: started.value.token });
assert.deepEqual(stopped, { ok: true, value: null });
await assert.rejects(client.listTools({ _meta: meta }), (error) => error.code === 401);
await client.close();

child.stdin.end();
const code = await new Promise((resolve) => child.on('exit', resolve));
rmSync(home, { recursive: true, force: true });
assert.equal(code, 0);
console.log('invoke session: ok');

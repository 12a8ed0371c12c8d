// tools/list on loopback: the tool server (run by vantrelo-invoke, release build)
// against the npm SDK reference server, under the same load. Prints requests per
// second, p50 and p99 latency for each, and the ratios.
//
// usage: node compare.mjs <vantrelo-invoke> <sdk package dir> [processes=4] [connections=8] [seconds=5]
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { TOOLS } from './tools.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [invokeBin, sdkDir, processes = '4', connections = '8', seconds = '5'] = process.argv.slice(2);

function firstLine(stream, pattern) {
  return new Promise((resolve) => {
    const rl = readline.createInterface({ input: stream });
    rl.on('line', (line) => {
      const m = pattern.exec(line);
      if (m) resolve(m);
    });
  });
}

async function startOurs() {
  const home = mkdtempSync(path.join(os.tmpdir(), 'mcp-bench-'));
  const child = spawn(invokeBin, ['--session'], {
    env: { ...process.env, XDG_DATA_HOME: path.join(home, 'd'), XDG_CONFIG_HOME: path.join(home, 'c') },
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  child.stdin.write(`mcp_start ${JSON.stringify({ tools: TOOLS, onCall: '__CHANNEL__:1' })}\n`);
  const m = await firstLine(child.stdout, /^result 1 (.*)$/);
  const started = JSON.parse(m[1]);
  const meta = {
    'io.modelcontextprotocol/protocolVersion': '2026-07-28',
    'io.modelcontextprotocol/clientCapabilities': {},
  };
  return {
    stop: () => { child.stdin.end(); child.kill(); rmSync(home, { recursive: true, force: true }); },
    request: {
      url: started.url,
      headers: { authorization: `Bearer ${started.token}`, 'mcp-protocol-version': '2026-07-28', 'mcp-method': 'tools/list' },
      body: JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'tools/list', params: { _meta: meta } }),
    },
  };
}

async function startSdk() {
  const child = spawn(process.execPath, [path.join(here, 'sdk_server.mjs'), sdkDir], { stdio: ['ignore', 'pipe', 'inherit'] });
  const m = await firstLine(child.stdout, /^(\d+)$/);
  return {
    stop: () => child.kill(),
    request: {
      url: `http://127.0.0.1:${m[1]}/mcp`,
      headers: { accept: 'application/json, text/event-stream', 'mcp-protocol-version': '2025-11-25' },
      body: JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'tools/list', params: {} }),
    },
  };
}

async function run(request, secs) {
  const runs = Array.from({ length: Number(processes) }, () => new Promise((resolve) => {
    const child = spawn(process.execPath, [path.join(here, 'load.mjs'), JSON.stringify(request), connections, String(secs)],
                        { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (d) => { out += d; });
    child.on('exit', () => resolve(JSON.parse(out)));
  }));
  const results = await Promise.all(runs);
  const latencies = results.flatMap((r) => r.latencies).sort((a, b) => a - b);
  const pick = (q) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))];
  return {
    rps: latencies.length / secs,
    p50: pick(0.5),
    p99: pick(0.99),
    errors: results.reduce((n, r) => n + r.errors, 0),
  };
}

const figures = {};
for (const [name, start] of [['vantrelo', startOurs], ['npm-sdk', startSdk]]) {
  const server = await start();
  await run(server.request, 1);  // warm-up
  figures[name] = await run(server.request, Number(seconds));
  server.stop();
}
const fmt = (x) => x.toFixed(3);
for (const [name, f] of Object.entries(figures)) {
  console.log(`${name.padEnd(9)} ${Math.round(f.rps).toString().padStart(7)} req/s  p50 ${fmt(f.p50)} ms  p99 ${fmt(f.p99)} ms  errors ${f.errors}`);
}
const a = figures.vantrelo;
const b = figures['npm-sdk'];
console.log(`ratio     throughput ${(a.rps / b.rps).toFixed(2)}x  p99 ${(b.p99 / a.p99).toFixed(2)}x lower`);
console.log(`load: ${processes} processes x ${connections} keep-alive connections, ${seconds} s, ${os.cpus().length} cpus`);

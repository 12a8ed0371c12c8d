// One load process: `concurrency` keep-alive connections posting the same request
// for `seconds`; prints {count, errors, latencies} (milliseconds, sorted) as JSON.
//
// usage: node load.mjs <request json> <concurrency> <seconds>
import http from 'node:http';

const spec = JSON.parse(process.argv[2]);
const concurrency = Number(process.argv[3]);
const seconds = Number(process.argv[4]);
const url = new URL(spec.url);
const agent = new http.Agent({ keepAlive: true, maxSockets: concurrency });
const body = Buffer.from(spec.body);
const headers = { ...spec.headers, 'content-type': 'application/json', 'content-length': body.length };

function once() {
  return new Promise((resolve) => {
    const started = process.hrtime.bigint();
    const req = http.request({ host: url.hostname, port: url.port, path: url.pathname, method: 'POST', headers, agent }, (res) => {
      let ok = res.statusCode === 200;
      res.on('data', () => {});
      res.on('end', () => resolve({ ok, ms: Number(process.hrtime.bigint() - started) / 1e6 }));
    });
    req.on('error', () => resolve({ ok: false, ms: 0 }));
    req.end(body);
  });
}

const latencies = [];
let errors = 0;
const deadline = Date.now() + seconds * 1000;
async function worker() {
  while (Date.now() < deadline) {
    const r = await once();
    if (r.ok) latencies.push(r.ms);
    else errors += 1;
  }
}
await Promise.all(Array.from({ length: concurrency }, worker));
agent.destroy();
latencies.sort((a, b) => a - b);
process.stdout.write(JSON.stringify({ count: latencies.length, errors, latencies }));

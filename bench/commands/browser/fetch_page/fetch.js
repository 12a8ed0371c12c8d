// Fetches the bench's body through the command named by the bench, a few times, and
// reports each call's time and the number of bytes the page received.
"use strict";
(async () => {
  const v = window.__VANTRELO__;
  const { url, command, rounds } = await v.invoke("bench_plan", {});
  for (let i = 0; i < rounds; i++) {
    await v.invoke("bench_mark", {});
    const t0 = performance.now();
    let bytes = await v.invoke(command, { url });
    const ms = performance.now() - t0;
    const length = bytes.length;
    bytes = null;
    await v.invoke("bench_fetched", { ms, length });
  }
  await v.invoke("bench_done", {});
})().catch((e) => v.invoke("bench_failed", { error: String((e && e.stack) || JSON.stringify(e)) }));

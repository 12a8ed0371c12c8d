// Times sequential get_config calls from the page and reports the per-call times.
"use strict";
(async () => {
  const v = window.__VANTRELO__;
  const warmup = 200, calls = 3000;
  for (let i = 0; i < warmup; i++) await v.invoke("get_config", {});
  const times = [];
  const start = performance.now();
  for (let i = 0; i < calls; i++) {
    const t0 = performance.now();
    await v.invoke("get_config", {});
    times.push(performance.now() - t0);
  }
  const total = performance.now() - start;
  await v.invoke("bench_report", { times, total });
})();

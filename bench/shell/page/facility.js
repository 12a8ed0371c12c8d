// Times a facility call (plugin:os|platform) and an application command (get_config),
// alternating in batches, so that both see the same state of the view and the
// machine. The page's clock is coarse (about a millisecond), so each sample is the
// mean of a batch of calls.
"use strict";
(async () => {
  const v = window.__VANTRELO__;
  const warmup = 200, batches = 400, batch = 10;
  for (let i = 0; i < warmup; i++) {
    await v.invoke("plugin:os|platform", {});
    await v.invoke("get_config", {});
  }
  const facility = [], command = [];
  for (let i = 0; i < batches; i++) {
    let t0 = performance.now();
    for (let k = 0; k < batch; k++) await v.invoke("plugin:os|platform", {});
    facility.push((performance.now() - t0) / batch);
    t0 = performance.now();
    for (let k = 0; k < batch; k++) await v.invoke("get_config", {});
    command.push((performance.now() - t0) / batch);
  }
  await v.invoke("bench_report", { facility, command });
})();

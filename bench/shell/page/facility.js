// Times a facility call (plugin:os|platform) and an application command (get_config),
// alternating, so that both see the same state of the view and the machine.
"use strict";
(async () => {
  const v = window.__VANTRELO__;
  const warmup = 200, calls = 3000;
  for (let i = 0; i < warmup; i++) {
    await v.invoke("plugin:os|platform", {});
    await v.invoke("get_config", {});
  }
  const facility = [], command = [];
  for (let i = 0; i < calls; i++) {
    let t0 = performance.now();
    await v.invoke("plugin:os|platform", {});
    facility.push(performance.now() - t0);
    t0 = performance.now();
    await v.invoke("get_config", {});
    command.push(performance.now() - t0);
  }
  await v.invoke("bench_report", { facility, command });
})();

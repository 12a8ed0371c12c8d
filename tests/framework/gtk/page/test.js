// Drives the bridge from inside the real web view and reports each check through the
// "report" command; "done" ends the run.
"use strict";
const v = window.__VANTRELO__;
const report = (name, ok, detail) => v.invoke("report", { name, ok: !!ok, detail: String(detail ?? "") });
const until = async (pred, ms) => {
  const end = Date.now() + ms;
  while (!pred() && Date.now() < end) await new Promise((r) => setTimeout(r, 10));
  return pred();
};

async function checks() {
  const value = { a: [1, "é", null], b: { c: true } };
  const echoed = await v.invoke("echo", { value });
  await report("json", JSON.stringify(echoed) === JSON.stringify(value), JSON.stringify(echoed));

  const size = 6 * 1024 * 1024 + 3;
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 31 + (i >> 11)) & 255;
  const back = new Uint8Array(await v.invoke("echo_raw", bytes, { headers: { "x-name": "abc" } }));
  let same = back.length === size;
  for (let i = 0; same && i < size; i++) same = back[i] === bytes[i];
  await report("raw", same, back.length);
  const headers = await v.invoke("echo_header", bytes.subarray(0, 4), { headers: { "X-Name": "abc" } });
  await report("header", headers === "abc", headers);

  // A byte list long enough to be spooled while its body is read comes back as a
  // byte list answer, which the bridge reads as it arrives; one that holds a value
  // that is no byte is refused in the bytes reader's words.
  const list = Array.from(bytes.subarray(0, 2 * 1024 * 1024 + 5));
  const listed = await v.invoke("echo_bytes", { bytes: list });
  let listSame = Array.isArray(listed) && listed.length === list.length;
  for (let i = 0; listSame && i < list.length; i++) listSame = listed[i] === list[i];
  await report("bytelist", listSame, Array.isArray(listed) ? listed.length : JSON.stringify(listed));
  try {
    await v.invoke("echo_bytes", { bytes: list.concat(["x", 1]) });
    await report("bytelist_fault", false, "resolved");
  } catch (e) {
    await report("bytelist_fault", e === "invalid args `bytes` for command `echo_bytes`: invalid type: string \"x\", expected u8", JSON.stringify(e));
  }
  const filed = new Uint8Array(await v.invoke("echo_file", { bytes: list }));
  let fileSame = filed.length === list.length;
  for (let i = 0; fileSame && i < list.length; i++) fileSame = filed[i] === list[i];
  await report("file", fileSame, filed.length);

  const got = [];
  const count = 300;
  await v.invoke("stream", { onEvent: v.channel((m) => got.push(m)), count });
  await until(() => got.length >= count, 10000);
  await report("channel", got.length === count && got.every((m, i) => m.i === i), got.length + " " + JSON.stringify(got.slice(0, 3)));

  let pinged = null;
  v.listen("test://ping", (p) => { pinged = p; });
  await v.invoke("emit_ping", {});
  await until(() => pinged !== null, 10000);
  await report("event", pinged && pinged.n === 7, JSON.stringify(pinged));

  try {
    await v.invoke("no_such_command", {});
    await report("unknown", false, "resolved");
  } catch (e) {
    await report("unknown", e === "Command no_such_command not found", JSON.stringify(e));
  }

  // Arguments nested far past the limit are refused at the transport, and the
  // program lives on to answer the next call.
  let deep = 0;
  for (let i = 0; i < 1000; i++) deep = [deep];
  try {
    await v.invoke("echo", { value: deep });
    await report("deep", false, "resolved");
  } catch (e) {
    const after = await v.invoke("echo", { value: 1 });
    await report("deep", typeof e === "string" && e.includes("nesting limit") && after === 1, JSON.stringify(e));
  }

  const refused = await fetch("ipc://localhost/echo", {
    method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ value: 1 }),
  });
  const refusal = await refused.json();
  await report("refused", refused.status === 403 && typeof refusal === "string" && refusal.includes("only from"), refused.status + " " + refusal);

  let violated = false;
  document.addEventListener("securitypolicyviolation", () => { violated = true; });
  window.inlineRan = false;
  const s = document.createElement("script");
  s.textContent = "window.inlineRan = true;";
  document.head.append(s);
  await until(() => violated, 5000);
  await report("csp", violated && !window.inlineRan, "violated=" + violated + " ran=" + window.inlineRan);

  // The page's first drawn frame reaches the screen some time after its scripts run:
  // until then the window shows its backdrop. On a loaded machine that takes seconds.
  const white = (c) => JSON.stringify(c) === "[255,255,255]";
  let colour = null;
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  // No sample (null) means another window stands over the strips: the window is
  // raised, as the user would bring it forward, and sampled again.
  let covered = 0;
  for (const end = Date.now() + 30000; !white(colour) && Date.now() < end;) {
    colour = await v.invoke("sample_screen", { rects: [[10, 10, 40, 2], [100, 20, 2, 30]] });
    if (colour === null) {
      covered += 1;
      await v.invoke("show_main_window").catch(() => {});
    }
    if (!white(colour)) await new Promise((r) => setTimeout(r, 20));
  }
  await report("sample", white(colour), JSON.stringify(colour) + " covered=" + covered);
}

checks()
  .catch((e) => report("failure", false, (e && e.stack) || JSON.stringify(e)))
  .finally(() => v.invoke("report", { name: "done", ok: true, detail: "" }));

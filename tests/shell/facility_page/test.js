// Drives the facilities from inside a real window: "main" checks what its grants
// allow, "second" that the same calls are refused for another label. Each check is
// reported through the "report" command.
"use strict";
const v = window.__VANTRELO__;
const params = new URLSearchParams(location.search);
const role = params.get("role");
const refusal = "the command is not allowed for this window and content";
const report = (name, ok, detail) => v.invoke("report", { name: role + ":" + name, ok: !!ok, detail: String(detail ?? "") });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const refused = async (cmd, args) => {
  try {
    await v.invoke(cmd, args);
    return "ran";
  } catch (e) {
    return e === refusal ? true : JSON.stringify(e);
  }
};
const fetchStatus = async (url) => {
  const rid = await v.invoke("plugin:http|fetch", { method: "GET", url });
  const response = await v.invoke("plugin:http|fetch_send", { rid });
  await v.invoke("plugin:http|fetch_cancel_body", { rid: response.rid });
  return response.status;
};

async function mainChecks() {
  await v.invoke("plugin:window|set_size", { width: 700, height: 500 });
  const scale = await v.invoke("plugin:window|scale_factor", {});
  let size = null;
  for (let i = 0; i < 200; i++) {
    size = await v.invoke("plugin:window|inner_size", {});
    if (size.width === 700 * scale && size.height === 500 * scale) break;
    await sleep(20);
  }
  await report("set_size", size.width === 700 * scale && size.height === 500 * scale, JSON.stringify(size));

  try {
    const status = await fetchStatus("https://127.0.0.1:" + params.get("https") + "/");
    await report("https", status === 200, status);
  } catch (e) {
    await report("https", false, JSON.stringify(e));
  }
  try {
    const a = await fetchStatus("http://127.0.0.1:" + params.get("http") + "/");
    const b = await fetchStatus("http://localhost:" + params.get("http") + "/");
    await report("http_loopback", a === 200 && b === 200, a + " " + b);
  } catch (e) {
    await report("http_loopback", false, JSON.stringify(e));
  }
  const other = await refused("plugin:http|fetch", { url: "http://10.255.255.1:" + params.get("http") + "/" });
  await report("http_other", other === true, other);

  try {
    await v.invoke("plugin:opener|open_url", { url: "mailto:someone@example.com" });
    await report("opener_mailto", true, "");
  } catch (e) {
    await report("opener_mailto", false, JSON.stringify(e));
  }
  const file = await refused("plugin:opener|open_url", { url: "file:///etc/passwd" });
  await report("opener_file", file === true, file);

  const missing = await refused("plugin:window|set_title", { title: "x" });
  await report("missing", missing === true, missing);
  const config = await v.invoke("get_config", {});
  await report("get_config", config && config.buildInfo, JSON.stringify(config).slice(0, 80));
  const platform = await v.invoke("plugin:os|platform", {});
  await report("os", platform === "linux", platform);

  // A menu bar in the window: the view moves down below it; states and order are
  // the page's to read and change.
  try {
    const [menu] = await v.invoke("plugin:menu|new", { kind: "Menu", options: { id: "root", items: [
      { kind: "Submenu", id: "file", text: "_File", items: [
        { kind: "MenuItem", id: "quit", text: "Quit", accelerator: "CmdOrCtrl+Q" }] }] } });
    const [wrap] = await v.invoke("plugin:menu|new", { kind: "Check", options: { id: "wrap", text: "Wrap", checked: true } });
    await v.invoke("plugin:menu|append", { rid: menu, items: [wrap] });
    await v.invoke("plugin:menu|set_checked", { rid: wrap, checked: false });
    const checked = await v.invoke("plugin:menu|is_checked", { rid: wrap });
    const items = await v.invoke("plugin:menu|items", { rid: menu });
    const before = await v.invoke("plugin:webview|webview_position", {});
    await v.invoke("plugin:menu|set_as_window_menu", { rid: menu });
    let after = before;
    for (let i = 0; i < 100 && after.y <= before.y; i++) {
      await sleep(20);
      after = await v.invoke("plugin:webview|webview_position", {});
    }
    const cycle = await refused("plugin:menu|append", { rid: menu, items: [menu] });
    await report("menu", !checked && JSON.stringify(items) === '[["file","Submenu"],["wrap","Check"]]' &&
                 after.y > before.y && cycle !== "ran" && cycle !== true,
                 JSON.stringify({ checked, items, before, after, cycle }));
  } catch (e) {
    await report("menu", false, JSON.stringify(e));
  }

  // A frame the security policy admits loads, although the window's own policy
  // would refuse it as a page.
  const loaded = new Promise((resolve) => {
    window.addEventListener("message", (e) => { if (e.data === "srcdoc-loaded") resolve(true); });
    setTimeout(() => resolve(false), 10000);
  });
  const frame = document.createElement("iframe");
  frame.srcdoc = "<script>parent.postMessage('srcdoc-loaded', '*')<\/script>";
  document.body.appendChild(frame);
  await report("iframe", await loaded, "");
}

async function secondChecks() {
  const setSize = await refused("plugin:window|set_size", { width: 500, height: 400 });
  await report("set_size", setSize === true, setSize);
  const missing = await refused("plugin:window|set_title", { title: "x" });
  await report("missing", missing === true, missing);
  const config = await v.invoke("get_config", {});
  await report("get_config", config && config.buildInfo, JSON.stringify(config).slice(0, 80));
}

(async () => {
  try {
    await (role === "main" ? mainChecks() : secondChecks());
  } catch (e) {
    await report("failure", false, e && e.stack ? e.stack : JSON.stringify(e));
  }
  await report("done", true, "");
})();

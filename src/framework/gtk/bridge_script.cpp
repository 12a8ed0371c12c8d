#include "framework/gtk/bridge_script.h"

namespace framework::gtk {

namespace {

// invoke(): a JSON payload is sent as application/json, a byte array or ArrayBuffer
// as the raw body with options.headers as request headers. A JSON answer is parsed,
// any other answer is given back as an ArrayBuffer. A JSON answer marked as a byte
// list (a list of numbers 0 to 255 and nothing else) is parsed piece by piece as it
// arrives, so that its text is never held whole beside the list. Channel messages and events are
// delivered by the shell through _channel and _event.
constexpr std::string_view kScript = R"JS((function () {
  if (window.__VANTRELO__) return;
  const key = "@KEY@";
  const callbacks = new Map();
  const listeners = new Map();
  let nextId = 1;
  function transformCallback(fn, once) {
    const id = nextId++;
    callbacks.set(id, { fn, once: !!once });
    return id;
  }
  function channel(fn) {
    return "__CHANNEL__:" + transformCallback(fn, false);
  }
  async function byteList(response, count) {
    const reader = response.body.getReader();
    // Made at its full length: a list grown by pushing passes through copies.
    const list = new Array(count);
    let filled = 0;
    let value = 0;
    let digits = false;
    for (;;) {
      const { done, value: piece } = await reader.read();
      if (done) break;
      for (let i = 0; i < piece.length; i++) {
        const c = piece[i];
        if (c >= 48 && c <= 57) {
          value = value * 10 + (c - 48);
          digits = true;
        } else if (digits) {
          list[filled++] = value;
          value = 0;
          digits = false;
        }
      }
    }
    if (filled !== count) throw "the answer ended early";
    return list;
  }
  async function invoke(cmd, args, options) {
    const headers = Object.assign({}, (options && options.headers) || {});
    let body;
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      body = args;
      headers["Content-Type"] = "application/octet-stream";
    } else {
      body = JSON.stringify(args === undefined ? {} : args);
      headers["Content-Type"] = "application/json";
    }
    headers["@HEADER@"] = key;
    const response = await fetch("@ORIGIN@/" + encodeURIComponent(cmd), { method: "POST", body, headers });
    const type = response.headers.get("Content-Type") || "";
    const count = response.ok ? response.headers.get("@BYTE_LIST@") : null;
    const value = count !== null ? await byteList(response, Number(count))
                : type.startsWith("application/json") ? JSON.parse(await response.text())
                : await response.arrayBuffer();
    if (!response.ok) throw value;
    return value;
  }
  function listen(event, fn) {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(fn);
    return () => listeners.get(event).delete(fn);
  }
  Object.defineProperty(window, "__VANTRELO__", {
    value: Object.freeze({
      invoke, transformCallback, channel, listen,
      _channel(id, message) {
        const cb = callbacks.get(id);
        if (!cb) return;
        if (cb.once) callbacks.delete(id);
        cb.fn(message);
      },
      _event(event, payload) {
        const set = listeners.get(event);
        if (set) for (const fn of Array.from(set)) fn(payload);
      },
    }),
  });
})();)JS";

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) {
    s.replace(pos, from.size(), to);
  }
}

}  // namespace

std::string bridge_script(std::string_view invoke_key) {
  std::string s(kScript);
  replace_all(s, "@KEY@", invoke_key);
  replace_all(s, "@HEADER@", kInvokeKeyHeader);
  replace_all(s, "@ORIGIN@", kIpcOrigin);
  replace_all(s, "@BYTE_LIST@", kByteListHeader);
  return s;
}

}  // namespace framework::gtk

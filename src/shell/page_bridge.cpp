/*
 * Supplies the script that the shell injects into its own pages. The script installs itself only
 * once per page, because it returns early when `__CORVANTIS_IPC__` already exists or there is no
 * message handler. `invoke` checks that the arguments are a plain JSON object or a byte buffer,
 * posts them as JSON text to the `corvantis` handler, and turns the shell's `{"ok", ...}` answer
 * into a resolved or rejected promise. `listen` first registers with the shell's event service and
 * then keeps the handler locally; the shell later calls `__CORVANTIS_EVENT__`, which runs every
 * handler stored for that event name.
 */
#include "shell/page_bridge.h"

namespace corvantis::shell {

// Wire format to the shell: one JSON text, {"cmd", "args"} or {"cmd", "bytes"}.
// The shell always resolves with {"ok": true, "value"} or {"ok": false,
// "error"}, so a rejection reaches the page as the back end's plain text.
std::string_view page_bridge_script() {
  // The text has static storage, so the returned view stays valid for the whole run. Byte views
  // are cut to their visible window, so a Uint8Array over bytes 4..5 of a larger buffer sends
  // `{"cmd": ..., "bytes": [b4, b5]}`. notPlainJson keeps only the current chain of ancestors in
  // `seen` and removes each one on the way back, so one object shared by two keys passes and only
  // a true cycle is refused. `deliver` walks a copy of the list, so a handler that unlistens
  // during delivery does not skip the next handler. A throwing handler is rethrown on a timer, so
  // the remaining handlers still run. The unlisten function removes the local entry before it
  // tells the shell, and it ignores a failure from the shell. The click rule acts only on http,
  // https, mailto and tel links that are `_blank` or pressed with Ctrl or Shift.
  static constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  if (window.__CORVANTIS_IPC__ || !window.webkit || !window.webkit.messageHandlers) return;
  const port = window.webkit.messageHandlers.corvantis;
  if (!port) return;
  const post = port.postMessage.bind(port);
  const handlers = new Map();

  // Text naming the first value that is not plain JSON, or "" when all are.
  function notPlainJson(value, where, seen) {
    switch (typeof value) {
      case "string": case "boolean": case "undefined": return "";
      case "number": return Number.isFinite(value) ? "" : `${where} is not a finite number`;
      case "object": break;
      default: return `${where} is a ${typeof value}, not plain JSON`;
    }
    if (value === null) return "";
    if (seen.has(value)) return `${where} refers to itself`;
    const proto = Object.getPrototypeOf(value);
    if (!Array.isArray(value) && proto !== Object.prototype && proto !== null) {
      return `${where} is a ${(value.constructor && value.constructor.name) || "object"}, not plain JSON`;
    }
    seen.add(value);
    for (const key of Object.keys(value)) {
      const problem = notPlainJson(value[key], Array.isArray(value) ? `${where}[${key}]` : `${where}.${key}`, seen);
      if (problem) return problem;
    }
    seen.delete(value);
    return "";
  }

  function send(message) {
    let text;
    try { text = JSON.stringify(message); } catch (e) { return Promise.reject(String(e && e.message || e)); }
    return post(text).then((answer) => {
      const reply = JSON.parse(answer);
      if (reply.ok) return reply.value;
      throw reply.error;
    }, (e) => { throw String(e && e.message || e); });
  }

  function invoke(cmd, args) {
    if (typeof cmd !== "string") return Promise.reject("command name must be a text");
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      const bytes = args instanceof ArrayBuffer ? new Uint8Array(args)
        : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      return send({ cmd, bytes: Array.from(bytes) });
    }
    if (args === undefined || args === null) args = {};
    if (typeof args !== "object" || Array.isArray(args)) {
      return Promise.reject(`invalid args for command ${cmd}: arguments must be an object`);
    }
    // A getter that throws or a revoked proxy must still end in a rejection.
    let problem;
    try { problem = notPlainJson(args, "args", new Set()); }
    catch (e) { problem = `args cannot be read: ${String(e && e.message || e)}`; }
    if (problem) return Promise.reject(`invalid args for command ${cmd}: ${problem}`);
    return send({ cmd, args });
  }

  async function listen(event, handler) {
    if (typeof handler !== "function") throw "listen needs a handler function";
    const id = await invoke("shell:event.listen", { event });
    const entry = { handler };
    if (!handlers.has(event)) handlers.set(event, []);
    handlers.get(event).push(entry);
    return () => {
      const list = handlers.get(event);
      const at = list ? list.indexOf(entry) : -1;
      if (at < 0) return;
      list.splice(at, 1);
      invoke("shell:event.unlisten", { event, id }).catch(() => {});
    };
  }

  function deliver(name, payload) {
    for (const { handler } of (handlers.get(name) || []).slice()) {
      try { handler(payload); } catch (e) { setTimeout(() => { throw e; }); }
    }
  }

  const fixed = (value) => ({ value, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, "__CORVANTIS_IPC__", fixed(Object.freeze({ invoke, listen })));
  Object.defineProperty(window, "__CORVANTIS_EVENT__", fixed(deliver));

  // Drag regions: a primary press on the marked element itself moves the
  // window; a double press toggles maximisation.
  document.addEventListener("mousedown", (e) => {
    if (e.button !== 0 || !(e.target instanceof Element) || !e.target.hasAttribute("data-drag-region")) return;
    e.preventDefault();
    invoke(e.detail === 2 ? "shell:window.toggle_maximize" : "shell:window.start_dragging").catch(() => {});
  });

  // Link presses that would open a new window go to the desktop instead.
  window.addEventListener("click", (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const link = e.composedPath().find((el) => el instanceof Element && el.tagName === "A");
    if (!link || !link.href) return;
    if (!(link.target === "_blank" || e.ctrlKey || e.shiftKey)) return;
    const url = new URL(link.href, location.href);
    if (!["http:", "https:", "mailto:", "tel:"].includes(url.protocol)) return;
    e.preventDefault();
    invoke("shell:opener.open_url", { url: url.href }).catch(() => {});
  });
})();)JS";
  // Callers that need a C string must copy it, as `ShellBuilder::build` does with `std::string`.
  return kScript;
}

}  // namespace corvantis::shell

// The injected bridge's own rules: a frozen object the page cannot replace,
// drag regions, link presses that go to the desktop instead of a new
// window, and calls whose text holds what names no file or is no text.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { startApp, skillText, waitFor } from "./harness.mjs";

test("the_injected_object_is_frozen_and_cannot_be_replaced", async () => {
  const app = await startApp();
  try {
    const outcome = await app.browser.execute(() => {
      const before = window.__CORVANTIS_IPC__;
      try { window.__CORVANTIS_IPC__ = {}; } catch {}
      try { before.invoke = () => Promise.resolve("fake"); } catch {}
      return { frozen: Object.isFrozen(before), same: window.__CORVANTIS_IPC__ === before, keys: Object.keys(before).sort() };
    });
    assert.deepEqual(outcome, { frozen: true, same: true, keys: ["invoke", "listen"] });
  } finally {
    await app.close();
  }
});

test("a_double_press_on_a_drag_region_toggles_maximisation", async () => {
  const app = await startApp();
  try {
    await waitFor(async () => (await app.ipc("shell:window.is_maximized")).value === true, "maximisation");
    const press = (detail, onChild) =>
      app.browser.execute((detail, onChild) => {
        let bar = document.getElementById("test-drag-bar");
        if (!bar) {
          bar = document.createElement("div");
          bar.id = "test-drag-bar";
          bar.setAttribute("data-drag-region", "");
          bar.appendChild(document.createElement("span"));
          document.body.appendChild(bar);
        }
        const target = onChild ? bar.firstChild : bar;
        target.dispatchEvent(new MouseEvent("mousedown", { button: 0, detail, bubbles: true, cancelable: true }));
      }, detail, onChild);
    await press(2, true); // a press on a child of the region is the page's own
    await new Promise((r) => setTimeout(r, 500));
    assert.equal((await app.ipc("shell:window.is_maximized")).value, true);
    await press(2, false);
    await waitFor(async () => (await app.ipc("shell:window.is_maximized")).value === false, "unmaximisation");
    await press(2, false);
    await waitFor(async () => (await app.ipc("shell:window.is_maximized")).value === true, "maximisation again");
  } finally {
    await app.close();
  }
});

test("link_presses_that_would_open_a_window_go_to_the_opener", async () => {
  const app = await startApp();
  try {
    const cases = [
      { href: "https://example.com/", target: "_blank", init: {}, taken: true },
      { href: "mailto:someone@example.com", target: "_blank", init: {}, taken: true },
      { href: "https://example.com/", target: "", init: { ctrlKey: true }, taken: true },
      { href: "https://example.com/", target: "", init: { shiftKey: true }, taken: true },
      { href: "https://example.com/", target: "", init: {}, taken: false },
      { href: "https://example.com/", target: "_blank", init: { altKey: true }, taken: false },
      { href: "https://example.com/", target: "_blank", init: { button: 1 }, taken: false },
      { href: "file:///etc/hostname", target: "_blank", init: {}, taken: false },
    ];
    const taken = await app.browser.execute((cases) => {
      // A listener added after the bridge's sees its verdict, then stops the
      // default so that no test link is followed.
      let verdict = null;
      window.addEventListener("click", (e) => { verdict = e.defaultPrevented; e.preventDefault(); });
      return cases.map(({ href, target, init }) => {
        const a = document.createElement("a");
        a.href = href;
        if (target) a.target = target;
        const inner = document.createElement("span");
        a.appendChild(inner);
        document.body.appendChild(a);
        inner.dispatchEvent(new MouseEvent("click", { button: 0, bubbles: true, cancelable: true, ...init }));
        a.remove();
        return verdict;
      });
    }, cases);
    assert.deepEqual(taken, cases.map((c) => c.taken));
    const expected = ["https://example.com/", "mailto:someone@example.com", "https://example.com/", "https://example.com/"];
    const opened = await waitFor(() => app.openedUris().length === 4 && app.openedUris(), "the opener");
    assert.deepEqual(opened.sort(), expected.sort()); // launches finish in any order
  } finally {
    await app.close();
  }
});

test("the_opener_reveals_opens_skill_files_and_takes_remote_navigations", async () => {
  const app = await startApp({ files: { ".claude/skills/alpha/SKILL.md": skillText("alpha", "First") } });
  try {
    const skill = `${app.home}/.claude/skills/alpha/SKILL.md`;
    // No file-manager service on the test bus: reveal opens the parent folder.
    assert.deepEqual(await app.ipc("shell:opener.reveal", { paths: [skill] }), { ok: true, value: null });
    assert.deepEqual(await app.ipc("shell:opener.open_path", { path: skill }), { ok: true, value: null });
    await app.browser.execute(() => { location.href = "https://example.org/elsewhere"; });
    const uris = await waitFor(() => app.openedUris().length === 3 && app.openedUris(), "the opener");
    // Local files reach the application as paths; launches finish in any order.
    assert.deepEqual(uris.sort(), [`${app.home}/.claude/skills/alpha`, skill, "https://example.org/elsewhere"].sort());
    assert.equal(await app.browser.getUrl(), "app://localhost/");
  } finally {
    await app.close();
  }
});

test("a_path_with_a_nul_or_an_argument_that_is_no_text_is_refused_and_touches_nothing", async () => {
  const app = await startApp({
    files: { ".agents/skills/n/notes.txt": "NOTES", ".agents/skills/orph/readme.md": "orphan" },
  });
  try {
    const root = `${app.home}/.agents/skills`;
    const replies = await app.browser.executeAsync((root, done) => {
      const nul = String.fromCharCode(0);
      const settle = (p) => p.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
      const invoke = (cmd, args) => settle(window.__CORVANTIS_IPC__.invoke(cmd, args));
      // The raw message port, which sends the text exactly as written.
      const post = (text) => settle(window.webkit.messageHandlers.corvantis.postMessage(text).then((answer) => {
        const reply = JSON.parse(answer);
        if (reply.ok) return reply.value;
        throw reply.error;
      }));
      Promise.all([
        invoke("read_skill", { path: `${root}/n/notes.txt${nul}/SKILL.md` }),
        invoke("save_skill", { path: `${root}/n/notes.txt${nul}/SKILL.md`, content: "OVERWRITTEN" }),
        invoke("remove_skill", { path: `${root}/orph/readme.md${nul}/SKILL.md` }),
        invoke("shell:opener.reveal", { paths: [`${root}/n/notes.txt${nul}/x`] }),
        invoke("read_skill", { path: String.fromCharCode(0xd800) }),
        invoke(`read_${String.fromCharCode(0xdc00)}skill`, { path: "/x" }),
        post('{"cmd":"set_custom_folders","args":{"folders":[{"path":"a","path":"b"}]}}'),
        post('{"cmd":"read_skill","args":{"path":1e400}}'),
      ]).then(done);
    }, root);
    assert.deepEqual(replies, [
      { ok: false, error: "o caminho não aponta para um arquivo SKILL.md" },
      { ok: false, error: "o caminho não aponta para um arquivo SKILL.md" },
      { ok: false, error: "o caminho não aponta para um arquivo SKILL.md" },
      { ok: false, error: `path does not exist: ${root}/n/notes.txt\u0000/x` },
      { ok: false, error: "invalid args `path` for command `read_skill`: lone surrogate `\\ud800` in a string" },
      { ok: false, error: "Command read_\ufffdskill not found" },
      { ok: false, error: "invalid args `folders` for command `set_custom_folders`: duplicate field `path`" },
      { ok: false, error: "invalid args `path` for command `read_skill`: number out of range `1e400`" },
    ]);
    assert.equal(readFileSync(`${root}/n/notes.txt`, "utf8"), "NOTES");
    assert.ok(existsSync(`${root}/orph/readme.md`));
    assert.ok(!existsSync(`${app.home}/.config/com.corvantis.app/custom_folders.json`));
    assert.deepEqual(app.openedUris(), []);
  } finally {
    await app.close();
  }
});

// The injected bridge's own rules: a frozen object the page cannot replace,
// drag regions, and link presses that go to the desktop instead of a new
// window.
import { test } from "node:test";
import assert from "node:assert/strict";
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

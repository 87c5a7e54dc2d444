// The window itself: title, maximized start, the page from the embedded
// assets, its routes surviving a reload, navigation kept on the page, and a
// clean exit when the window closes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startApp, waitFor } from "./harness.mjs";

test("opens_one_maximized_window_titled_Corvantis_on_the_embedded_page", async () => {
  const app = await startApp();
  try {
    assert.equal(await app.browser.getTitle(), "Corvantis");
    assert.deepEqual(await app.ipc("shell:window.title"), { ok: true, value: "Corvantis" });
    await waitFor(async () => (await app.ipc("shell:window.is_maximized")).value === true, "maximisation");
    const size = await app.browser.execute(() => ({ width: window.innerWidth, height: window.innerHeight }));
    assert.ok(size.width > 1440 && size.height > 900, `maximized past 1440 x 900, got ${JSON.stringify(size)}`);
    assert.equal(await app.browser.getUrl(), "app://localhost/");
    assert.ok(await app.browser.execute(() => document.getElementById("root").childElementCount > 0));
  } finally {
    await app.close();
  }
});

test("unmaximized_the_window_is_1440_by_900_and_never_smaller_than_900_by_600", async () => {
  const app = await startApp();
  try {
    await waitFor(async () => (await app.ipc("shell:window.is_maximized")).value === true, "maximisation");
    await app.ipc("shell:window.toggle_maximize");
    const size = async () => {
      const { width, height } = await app.browser.getWindowRect();
      return { width, height };
    };
    assert.deepEqual(await waitFor(async () => { const s = await size(); return s.width === 1440 && s; }, "1440 x 900"), {
      width: 1440,
      height: 900,
    });
    await app.browser.setWindowRect(null, null, 500, 400);
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(await size(), { width: 900, height: 600 });
  } finally {
    await app.close();
  }
});

test("a_reload_on_a_deep_route_loads_the_page_again", async () => {
  const app = await startApp();
  try {
    await app.browser.execute(() => history.pushState(null, "", "/skills/%2Ftmp%2Fx%2FSKILL.md"));
    await app.browser.execute(() => location.reload());
    await waitFor(
      () => app.browser.execute(() => document.readyState === "complete" && !!window.__CORVANTIS_IPC__),
      "the reloaded page",
    );
    assert.equal(await app.browser.getUrl(), "app://localhost/skills/%2Ftmp%2Fx%2FSKILL.md");
    assert.deepEqual(await app.ipc("shell:app.version"), { ok: true, value: "0.1.14" });
  } finally {
    await app.close();
  }
});

test("the_page_cannot_be_navigated_away_from_the_application", async () => {
  const app = await startApp();
  try {
    for (const target of ["file:///etc/hostname", "data:text/html,<p>elsewhere</p>"]) {
      await app.browser.execute((url) => { location.href = url; }, target);
      await new Promise((r) => setTimeout(r, 300));
      assert.equal(await app.browser.getUrl(), "app://localhost/", target);
    }
  } finally {
    await app.close();
  }
});

test("the_page_storage_survives_a_restart_in_folders_named_by_the_identifier", async () => {
  const home = mkdtempSync(join(tmpdir(), "corvantis-e2e-"));
  try {
    const first = await startApp({ home });
    await first.browser.execute(() => localStorage.setItem("corvantis.lang", JSON.stringify("pt")));
    await first.close();
    assert.ok(existsSync(join(home, ".local/share/com.corvantis.app")));
    const second = await startApp({ home });
    try {
      assert.equal(await second.browser.execute(() => localStorage.getItem("corvantis.lang")), '"pt"');
    } finally {
      await second.close();
    }
  } finally {
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
});

test("a_second_start_is_a_second_program_with_its_own_window", async () => {
  const home = mkdtempSync(join(tmpdir(), "corvantis-e2e-"));
  try {
    const first = await startApp({ home });
    try {
      const second = await startApp({ home });
      try {
        for (const app of [first, second]) {
          assert.deepEqual(await app.ipc("shell:window.title"), { ok: true, value: "Corvantis" });
        }
      } finally {
        await second.close();
      }
      assert.equal(second.status(), 0);
      assert.deepEqual(await first.ipc("shell:app.name"), { ok: true, value: "corvantis" });
    } finally {
      await first.close();
    }
  } finally {
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
});

test("closing_the_window_ends_the_program_with_status_0", async () => {
  const app = await startApp();
  try {
    await app.browser.execute(() => {
      setTimeout(() => window.__CORVANTIS_IPC__.invoke("shell:window.close"), 50);
    });
    assert.equal(await waitFor(() => app.status() !== null && String(app.status()), "the exit"), "0");
  } finally {
    await app.close();
  }
});

test("without_a_display_start_up_fails_with_status_101_and_a_report", () => {
  const env = { ...process.env, NO_AT_BRIDGE: "1" };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const run = spawnSync(process.env.CORVANTIS_BIN, ["--any", "argument"], { env, encoding: "utf8", timeout: 20_000 });
  assert.equal(run.status, 101);
  assert.match(run.stderr, /error while running the application: cannot open the display/);
});

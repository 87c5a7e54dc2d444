// Events from the back end reach the page's listeners.
import { test } from "node:test";
import assert from "node:assert/strict";
import { startApp } from "./harness.mjs";

test("an_event_reaches_each_listening_handler_and_no_unlistened_one", async () => {
  const app = await startApp();
  try {
    const counts = await app.browser.executeAsync((done) => {
      const ipc = window.__CORVANTIS_IPC__;
      const got = { kept: 0, dropped: 0 };
      Promise.all([
        ipc.listen("skills-changed", () => got.kept++),
        ipc.listen("skills-changed", () => got.dropped++),
      ]).then(([, unlisten]) => {
        unlisten();
        // Saving the custom folder list emits "skills-changed".
        return ipc.invoke("set_custom_folders", { folders: [] });
      }).then(() => setTimeout(() => done(got), 500), (e) => done(String(e)));
    });
    assert.deepEqual(counts, { kept: 1, dropped: 0 });
  } finally {
    await app.close();
  }
});

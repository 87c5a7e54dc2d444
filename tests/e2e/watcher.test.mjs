// The folder watcher's event reaches the page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { startApp, skillText, waitFor } from "./harness.mjs";

test("skills_changed_reaches_a_page_listener_after_a_skill_file_is_written", async () => {
  const app = await startApp({ files: { ".claude/skills/alpha/SKILL.md": skillText("alpha", "First") } });
  try {
    const ready = await app.browser.executeAsync((done) => {
      window.__seen = [];
      const ipc = window.__CORVANTIS_IPC__;
      ipc.invoke("watch_skills")
        .then(() => ipc.listen("skills-changed", (payload) => window.__seen.push(payload)))
        .then(() => done(true), (e) => done(String(e)));
    });
    assert.equal(ready, true);
    mkdirSync(join(app.home, ".claude/skills/gamma"), { recursive: true });
    writeFileSync(join(app.home, ".claude/skills/gamma/SKILL.md"), skillText("gamma", "New"));
    const seen = await waitFor(async () => {
      const s = await app.browser.execute(() => window.__seen);
      return s.length > 0 && s;
    }, "skills-changed", 15_000);
    assert.deepEqual(seen, [null]);
  } finally {
    await app.close();
  }
});

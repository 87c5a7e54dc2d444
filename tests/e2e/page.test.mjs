// The page inside the real window: it scans a temporary home through the
// commands at start and refreshes itself when a SKILL.md changes on disk.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startApp, skillText, waitFor } from "./harness.mjs";

const fixture = {
  ".claude/skills/alpha/SKILL.md": skillText("alpha", "First skill"),
  ".agents/skills/beta/SKILL.md": skillText("beta", "Second skill"),
};

const mainText = (app) => app.browser.execute(() => document.querySelector("main")?.innerText ?? "");

const liveRegion = (app) =>
  app.browser.execute(() => {
    const el = document.getElementById("live-region");
    return el && { role: el.getAttribute("role"), text: el.textContent };
  });

test("the_page_starts_with_the_skills_of_the_home_folder_not_the_samples", async () => {
  const app = await startApp({ files: fixture });
  try {
    const text = await waitFor(async () => {
      const t = await mainText(app);
      return t.includes("alpha") && t.includes("beta") && t;
    }, "the scanned skills on the page", 15_000);
    assert.ok(text.includes("First skill"), text);
    assert.ok(!text.includes("web-research"), "no sample skills inside the application");
    assert.deepEqual(await liveRegion(app), { role: "status", text: "" });
  } finally {
    await app.close();
  }
});

async function untilFirstScanEnded(app) {
  await waitFor(async () => (await mainText(app)).includes("First skill"), "the first scan", 15_000);
  await waitFor(async () => (await liveRegion(app))?.text === "", "the first scan to end");
  // Let the watch request and the subscription settle before the disk changes.
  await new Promise((r) => setTimeout(r, 500));
}

function changeSkillsOnDisk(app) {
  writeFileSync(join(app.home, ".claude/skills/alpha/SKILL.md"), skillText("alpha", "Rewritten on disk"));
  mkdirSync(join(app.home, ".claude/skills/gamma"), { recursive: true });
  writeFileSync(join(app.home, ".claude/skills/gamma/SKILL.md"), skillText("gamma", "Added later"));
}

async function untilRefreshed(app) {
  const text = await waitFor(async () => {
    const t = await mainText(app);
    return t.includes("Rewritten on disk") && t.includes("gamma") && t;
  }, "the refreshed list", 20_000);
  assert.ok(!text.includes("First skill"), text);
}

test("the_page_rescans_when_the_back_end_signals_a_change", async () => {
  const app = await startApp({ files: fixture });
  try {
    await untilFirstScanEnded(app);
    changeSkillsOnDisk(app);
    // Saving the custom folder list makes the back end emit "skills-changed".
    assert.deepEqual(await app.ipc("set_custom_folders", { folders: [] }), { ok: true, value: null });
    await untilRefreshed(app);
  } finally {
    await app.close();
  }
});

test("the_page_refreshes_after_a_skill_file_changes_on_disk", async () => {
  const app = await startApp({ files: fixture });
  try {
    await untilFirstScanEnded(app);
    changeSkillsOnDisk(app);
    await untilRefreshed(app);
  } finally {
    await app.close();
  }
});

// The skill list and the sidebar in the real window: the scanned skills with
// their tool badges, the tool filter, and a custom folder set through the
// command (the native folder picker cannot be driven) showing in the sidebar.
import { test } from "node:test";
import assert from "node:assert/strict";
import { startApp, skillText, waitFor } from "./harness.mjs";

const fixture = {
  ".claude/skills/alpha/SKILL.md": skillText("alpha", "First skill"),
  ".agents/skills/beta/SKILL.md": skillText("beta", "Second skill"),
  ".cursor/skills/gamma/SKILL.md": skillText("gamma", "Third skill"),
  "work/proj/skills/delta/SKILL.md": skillText("delta", "Project skill"),
};

// Each row of the list: its name and the titles of its tool badges.
const listRows = (app) =>
  app.browser.execute(() =>
    [...document.querySelectorAll("[data-testid=skill-list] .skill-row")].map((row) => ({
      name: row.querySelector("span")?.textContent ?? "",
      tools: [...row.querySelectorAll("[data-tool]")].map((badge) => badge.getAttribute("title")),
    })),
  );

const listTitle = (app) => app.browser.execute(() => document.querySelector("[data-testid=skill-list] h2")?.textContent);

const untilRows = (app, names, what) =>
  waitFor(async () => {
    const rows = await listRows(app);
    return JSON.stringify(rows.map((r) => r.name)) === JSON.stringify(names) && rows;
  }, what, 20_000);

test("the_scanned_skills_are_listed_with_their_tool_badges_and_filter_by_tool", async () => {
  const app = await startApp({ files: fixture });
  try {
    const rows = await untilRows(app, ["alpha", "beta", "gamma"], "the three skills of the built-in roots");
    assert.deepEqual(rows, [
      { name: "alpha", tools: ["Claude Code"] },
      { name: "beta", tools: ["Global"] },
      { name: "gamma", tools: ["Cursor"] },
    ]);

    await app.browser.$('aside button[title="Claude Code"]').click();
    await untilRows(app, ["alpha"], "the list narrowed to Claude Code");
    assert.equal(await listTitle(app), "Claude Code");

    await app.browser.$('aside button[title="Claude Code"]').click();
    await untilRows(app, ["alpha", "beta", "gamma"], "every skill again");
    assert.equal(await listTitle(app), "All Skills");
  } finally {
    await app.close();
  }
});

test("a_custom_folder_set_through_the_command_appears_in_the_sidebar_with_its_skills", async () => {
  const app = await startApp({ files: fixture });
  try {
    await untilRows(app, ["alpha", "beta", "gamma"], "the first scan");
    const folder = `${app.home}/work/proj`;
    assert.deepEqual(await app.ipc("set_custom_folders", { folders: [{ path: folder, name: null }] }), {
      ok: true,
      value: null,
    });
    // The back end signals the change; the page rescans and shows the folder.
    const rows = await untilRows(app, ["alpha", "beta", "delta", "gamma"], "the folder's skill in the list");
    assert.deepEqual(rows.find((r) => r.name === "delta").tools, ["Project"]);
    const label = await waitFor(
      () => app.browser.execute((path) => document.querySelector(`aside button[title="${path}"]`)?.textContent, folder),
      "the folder's row in the sidebar",
    );
    assert.equal(label, "proj");
    const entry = await app.browser.$(`aside button[title="${folder}"]`);

    // Its left half: the row's actions appear over its right half under the pointer.
    await entry.click({ x: -60 });
    await untilRows(app, ["delta"], "the list narrowed to the folder");
    assert.equal(await listTitle(app), "proj");
  } finally {
    await app.close();
  }
});

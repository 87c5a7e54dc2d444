// The hygiene screen in the real window, checked on disk: removing the other
// copies of a group never deletes the copy the user keeps, neither when
// another copy's folder holds the kept one nor when the card no longer
// matches the disk.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, lstatSync, mkdirSync, mkdtempSync, renameSync, rmSync, symlinkSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { startApp, skillText, waitFor } from "./harness.mjs";

// A home folder holding `files` (relative path to [text, modification time in s]).
function makeHome(files) {
  const home = mkdtempSync(join(tmpdir(), "corvantis-e2e-"));
  for (const [rel, [text, time]] of Object.entries(files)) {
    const path = join(home, rel);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, text);
    utimesSync(path, time, time);
  }
  return home;
}

// The card of the group `name`: each location's path and shown text, and
// the remove button's text and state; null while there is none.
const card = (app, name) =>
  app.browser.execute((name) => {
    const article = [...document.querySelectorAll("[data-testid=hygiene-page] article")].find(
      (a) => a.querySelector("span")?.textContent === name,
    );
    if (!article) return null;
    const button = [...article.querySelectorAll("button")].at(-1);
    return {
      locations: [...article.querySelectorAll("[role=radio]")].map((r) => ({ path: r.title, text: r.textContent })),
      button: button.textContent,
      disabled: button.disabled,
    };
  }, name);

const untilCard = (app, name, check, what) =>
  waitFor(async () => {
    const shown = await card(app, name);
    return shown && check(shown) && shown;
  }, what, 20_000);

async function openHygiene(app) {
  await (await app.browser.$('aside button[title="Hygiene"]')).click();
  // Clicks aim at where a button is, so the pane must have risen into place.
  await waitFor(
    () =>
      app.browser.execute(() => {
        const pane = document.querySelector("[data-testid=hygiene-page]");
        if (!pane) return false;
        const { opacity, transform } = getComputedStyle(pane);
        return opacity === "1" && (transform === "none" || transform === "matrix(1, 0, 0, 1, 0, 0)");
      }),
    "the hygiene screen in place",
  );
}

// Every status text the page shows from now on (toasts and the refresh notice).
const recordToasts = (app) =>
  app.browser.execute(() => {
    window.__toasts = [];
    new MutationObserver(() => {
      for (const el of document.querySelectorAll("[role=status][aria-atomic=true]")) {
        if (!window.__toasts.includes(el.textContent)) window.__toasts.push(el.textContent);
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });

const removeOthers = async (app) => (await app.browser.$("button*=Remove other")).click();

test("a_copy_whose_folder_holds_the_kept_nested_copy_is_held_back", async () => {
  const outer = "proj/skills/tool/SKILL.md";
  const nested = "proj/skills/tool/vendor/tool/SKILL.md";
  const other = ".claude/skills/tool/SKILL.md";
  const home = makeHome({
    [other]: [skillText("tool", "Older copy"), 1_600_000_000],
    [outer]: [skillText("tool", "Project copy"), 1_650_000_000],
    [nested]: [skillText("tool", "Vendored copy, the newest"), 1_700_000_000],
  });
  const app = await startApp({ home });
  try {
    const folder = join(home, "proj");
    assert.equal((await app.ipc("set_custom_folders", { folders: [{ path: folder, name: null }] })).ok, true);
    await openHygiene(app);
    const at = (rel) => join(home, rel);
    // Once the skill list has caught up with the diagnosis too.
    const before = await untilCard(
      app,
      "tool",
      (c) => c.locations.length === 3 && !c.locations.some((l) => l.text.includes("not found")),
      "the group of three copies",
    );
    assert.match(before.locations.find((l) => l.path === at(nested)).text, /suggested/);

    await removeOthers(app);
    await waitFor(async () => (await card(app, "tool"))?.locations.length !== 3, "the group diagnosed again", 20_000);
    assert.ok(!existsSync(at(other)), "the other copy is removed");
    assert.ok(existsSync(at(outer)) && existsSync(at(nested)), "the kept copy and the folder holding it stay");

    // Before and after, the card shows why the project copy is left alone.
    assert.match(before.locations.find((l) => l.path === at(outer)).text, /contains the kept copy/);
    assert.equal(before.button, "Remove other 1");
    const after = await card(app, "tool");
    assert.deepEqual(after.locations.map((l) => l.path).sort(), [at(outer), at(nested)].sort());
    assert.match(after.locations.find((l) => l.path === at(outer)).text, /contains the kept copy/);
    assert.deepEqual([after.button, after.disabled], ["Remove other 0", true]);
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
});

test("a_copy_replaced_by_a_link_to_the_kept_one_after_the_diagnosis_is_held_back", async () => {
  const text = skillText("eta", "Same text in both places");
  const home = makeHome({
    ".agents/skills/eta/SKILL.md": [text, 1_700_000_000],
    ".claude/skills/eta/SKILL.md": [text, 1_700_000_000],
  });
  const kept = join(home, ".claude/skills/eta");
  const app = await startApp({ home });
  try {
    await openHygiene(app);
    const shown = await untilCard(app, "eta", (c) => c.locations.length === 2, "the duplicate group");
    assert.match(shown.locations.find((l) => l.path === join(kept, "SKILL.md")).text, /suggested/);
    assert.equal(shown.button, "Remove other 1");

    // Outside the program the other copy becomes a link to the kept one.
    mkdirSync(join(home, "elsewhere"));
    renameSync(join(home, ".agents/skills/eta"), join(home, "elsewhere/eta"));
    symlinkSync(kept, join(home, ".agents/skills/eta"));
    assert.equal((await card(app, "eta")).button, "Remove other 1", "the card has not noticed");

    await recordToasts(app);
    await removeOthers(app);
    // The scan now finds one skill reached through two roots: no group is left.
    await waitFor(() => app.browser.execute(() => document.body.textContent.includes("No issues found")), "the all-clean block", 20_000);
    assert.ok(existsSync(join(kept, "SKILL.md")), "the kept copy stays");
    assert.ok(lstatSync(join(home, ".agents/skills/eta")).isSymbolicLink());
    const toasts = await app.browser.execute(() => window.__toasts);
    assert.ok(!toasts.some((t) => t.includes("removida")), `no removal is reported: ${toasts}`);
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
});

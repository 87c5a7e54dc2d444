// The skill editor in the real window: what a save writes to disk, what the
// pane says when a file cannot be saved, and Ctrl+S while the pane asks
// whether to save before it switches skills.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Key } from "webdriverio";
import { startApp, skillText, waitFor } from "./harness.mjs";

const SCREENSHOTS = join(dirname(fileURLToPath(import.meta.url)), "screenshots");
// Pictures of the X screen show the web view's content only when it is not
// drawn through DMA buffers.
process.env.WEBKIT_DISABLE_DMABUF_RENDERER ??= "1";

/** The whole X screen as the user sees it, for a person to look at; best effort. */
function screenshot(name) {
  mkdirSync(SCREENSHOTS, { recursive: true });
  spawnSync("import", ["-window", "root", join(SCREENSHOTS, `${name}.png`)], { timeout: 20_000 });
}

const rowOf = (name) =>
  `//*[@data-testid='skill-list']//*[contains(concat(' ', @class, ' '), ' skill-row ')][.//span[normalize-space(.)='${name}']]`;

async function openSkill(app, name) {
  const row = await app.browser.$(rowOf(name));
  await row.waitForExist({ timeout: 20_000 });
  await row.click();
}

/** Waits until the body read from disk is shown in the preview. */
const untilPreviewShows = (app, text) =>
  waitFor(
    () => app.browser.execute((t) => document.querySelector("[data-testid=body-preview] .md-body")?.textContent?.includes(t), text),
    `the body "${text}" in the preview`,
  );

/** Puts the caret at the end of a text field (or selects all of it) and types `text` key by key. */
async function typeInto(app, selector, text, { replace = false } = {}) {
  await app.browser.execute(
    (sel, all) => {
      const el = document.querySelector(sel);
      el.focus();
      if (all) el.select();
      else el.setSelectionRange(el.value.length, el.value.length);
    },
    selector,
    replace,
  );
  for (const ch of text) await app.browser.keys(ch);
}

const saveKeys = (app) => app.browser.keys([Key.Control, "s"]);
const NAME_INPUT = 'input[aria-label="Skill name"]';
const read = (app, rel) => readFileSync(join(app.home, rel), "utf8");
const untilWritten = (app, rel, before) => waitFor(() => read(app, rel) !== before && read(app, rel), `${rel} to be saved`);

test("a_body_edit_keeps_the_body_s_CR_LF_line_breaks_on_disk", async () => {
  const rel = ".claude/skills/crlf/SKILL.md";
  const text = "---\r\nname: CrlfBody\r\ndescription: d\r\n---\r\n\r\nline1\r\nline2\r\n";
  const app = await startApp({ files: { [rel]: text } });
  try {
    await openSkill(app, "CrlfBody");
    await untilPreviewShows(app, "line2");
    await (await app.browser.$("//button[.='Preview']/following-sibling::button[.='Editor']")).click();
    await typeInto(app, 'textarea[aria-label="Editor"]', "Z");
    await saveKeys(app);
    assert.equal(
      await untilWritten(app, rel, text),
      "---\nname: CrlfBody\ndescription: d\n---\n\n\r\nline1\r\nline2\r\nZ",
    );
  } finally {
    await app.close();
  }
});

test("a_typed_name_replaces_a_folded_name_with_its_continuation_lines_on_disk", async () => {
  const rel = ".claude/skills/folded/SKILL.md";
  const text = "---\nname: >\n  Folded Name\ndescription: d\n---\nb\n";
  const app = await startApp({ files: { [rel]: text } });
  try {
    const row = await app.browser.$("[data-testid=skill-list] .skill-row");
    await row.waitForExist({ timeout: 20_000 });
    await row.click();
    await untilPreviewShows(app, "b");
    await typeInto(app, NAME_INPUT, "New", { replace: true });
    await saveKeys(app);
    assert.equal(await untilWritten(app, rel, text), "---\nname: New\ndescription: d\n---\n\nb\n");
  } finally {
    await app.close();
  }
});

test("a_file_that_could_not_be_read_is_not_saved_and_the_pane_says_why_in_both_languages", async () => {
  const rel = ".claude/skills/readme-only/README.md";
  const text = skillText("readme-only", "Found through its README");
  const app = await startApp({ files: { [rel]: text } });
  try {
    await openSkill(app, "readme-only");
    const why = "o caminho não aponta para um arquivo SKILL.md";
    const alertText = () => app.browser.execute(() => document.querySelector("[data-testid=skill-detail] [role=alert]")?.textContent);
    await waitFor(async () => (await alertText()) === `This file cannot be saved here: ${why}`, "the reason beside Save");
    await typeInto(app, NAME_INPUT, "-edited");
    await saveKeys(app);
    const save = await app.browser.$("//*[@data-testid='skill-detail']//button[.='Save']");
    assert.equal(await save.isEnabled(), false);
    // Commands are answered in the order they are sent: once this one is
    // answered, a save sent by the key press would have been written.
    await app.ipc("get_custom_folders", {});
    assert.equal(read(app, rel), text);
    screenshot("cannot-save-en");

    await (await app.browser.$("//button[normalize-space(.)='Português']")).click();
    await waitFor(async () => (await alertText()) === `Este arquivo não pode ser salvo aqui: ${why}`, "the reason in Portuguese");
    screenshot("cannot-save-pt");
    assert.equal(read(app, rel), text);
  } finally {
    await app.close();
  }
});

test("ctrl_s_while_the_pane_asks_before_switching_saves_and_switches", async () => {
  const alpha = ".claude/skills/alpha/SKILL.md";
  const files = { [alpha]: skillText("alpha", "First skill"), ".claude/skills/beta/SKILL.md": skillText("beta", "Second skill") };
  const app = await startApp({ files });
  try {
    await openSkill(app, "alpha");
    await untilPreviewShows(app, "alpha");
    await typeInto(app, NAME_INPUT, "-edited");
    await openSkill(app, "beta");
    const dialog = () => app.browser.execute(() => document.querySelector("[role=dialog]")?.textContent ?? null);
    assert.match(await waitFor(dialog, "the unsaved-changes dialog"), /Save your changes before switching skills\?/);
    await saveKeys(app);
    assert.equal(await untilWritten(app, alpha, files[alpha]), skillText("alpha", "First skill").replace("name: alpha", "name: alpha-edited"));
    await waitFor(async () => (await dialog()) === null, "the dialog to close");
    await waitFor(
      () => app.browser.execute((sel) => document.querySelector(sel)?.value === "beta", NAME_INPUT),
      "the pane to show beta",
    );
  } finally {
    await app.close();
  }
});

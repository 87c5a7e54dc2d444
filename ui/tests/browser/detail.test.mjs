// The skill detail in Chromium: a sample skill in demo mode (fields, body
// views, token panel), and a stand-in shell for what needs the back end
// (loading, saving with Ctrl+S, the unsaved-changes question, the file tree).

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startHarness } from "./harness.mjs";

let h;
before(async () => {
  h = await startHarness();
});
after(async () => {
  await h?.close();
});

const pane = (page) => page.getByTestId("skill-detail");

describe("a sample skill in demo mode", () => {
  it("shows its fields, previews and edits the body, and keeps files and saving out of reach", async () => {
    const page = await h.open("/");
    await page.locator(".skill-row", { hasText: "code-review" }).click();
    const detail = pane(page);
    await detail.getByRole("heading", { name: "code-review" }).first().waitFor();
    assert.equal(await detail.getByRole("textbox", { name: "Skill name" }).inputValue(), "code-review");
    await detail.getByText("v2.0.1").waitFor();
    await detail.locator(".md-body h2", { hasText: "Quando usar" }).waitFor();
    assert.equal(await detail.getByRole("button", { name: "More actions" }).count(), 0);
    assert.ok(await detail.getByRole("button", { name: "Save", exact: true }).isDisabled());
    await page.waitForTimeout(500);
    await h.screenshot(page, "detail-preview");

    await detail.getByRole("button", { name: "Editor", exact: true }).last().click();
    const editor = detail.getByRole("textbox", { name: "Editor" });
    await editor.click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("\n## Added by hand\n\n| a | b |\n|---|---|\n| 1 | 2 |\n");
    await detail.getByText("unsaved").waitFor();
    await h.screenshot(page, "detail-editor");

    await detail.getByRole("button", { name: "Preview" }).click();
    await detail.locator(".md-body h2", { hasText: "Added by hand" }).waitFor();
    assert.equal(await detail.locator(".md-body table td").count(), 2);

    await detail.getByRole("button", { name: "Files" }).click();
    await detail.getByText("File listing is not available in demo mode.").waitFor();

    await detail.getByRole("button", { name: "Tokens" }).click();
    const input = detail.locator("#token-input");
    assert.equal(await input.inputValue(), String((9 * 1024) / 4));
    await input.fill("1500");
    await detail.getByText("manually adjusted").waitFor();
    await detail.getByRole("button", { name: "reset to 2.3k" }).waitFor();
    await h.screenshot(page, "detail-tokens");
    assert.equal(await page.evaluate(() => localStorage.getItem("corvantis.tokens.v1")), '{"demo:code-review":1500}');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it("speaks Portuguese and fits the smallest window", async () => {
    const page = await h.open("/skills/" + encodeURIComponent("demo:typescript-review"), {
      storage: { "corvantis.lang": "pt-BR" },
      viewport: { width: 900, height: 600 },
    });
    const detail = pane(page);
    await detail.getByRole("button", { name: "Pré-visualizar" }).waitFor();
    await detail.getByRole("button", { name: "Salvar" }).waitFor();
    await detail.getByText(/^modificado \d+mes atrás$/).waitFor();
    await detail.getByRole("button", { name: "Mais 1 campo" }).click();
    const box = await detail.boundingBox();
    const save = await detail.getByRole("button", { name: "Salvar" }).boundingBox();
    assert.ok(save.x + save.width <= box.x + box.width, "the Save button stays inside the pane");
    await page.waitForTimeout(500);
    await h.screenshot(page, "detail-pt-small");
    await page.close();
  });

  it("shows the empty state when no skill is open", async () => {
    const page = await h.open("/");
    await pane(page).getByText("Select a skill").waitFor();
    await page.close();
  });
});

// A stand-in for the injected object with one skill folder; records every call.
function folderShell() {
  const path = "/home/u/.agents/skills/pdf-tools/SKILL.md";
  let content = "---\nname: pdf-tools\ndescription: Reads PDFs\nlicense: MIT\n---\n\n# PDF tools\n\nSplit and merge.\n";
  const calls = [];
  window.__calls = calls;
  const answers = {
    scan_skills: () => [
      { id: path, name: "pdf-tools", description: "Reads PDFs", version: "", tools: ["Global"], path, mtime_ms: Date.now() - 3_600_000, size_bytes: 2048, content: "" },
    ],
    get_custom_folders: () => [],
    diagnose_inventory: () => ({ total_skills: 1, total_bytes: 2048, issues: [], orphans: [] }),
    list_destinations: () => [],
    watch_skills: () => null,
    read_skill: () => content,
    save_skill: (args) => {
      content = args.content;
      return null;
    },
    list_skill_files: () => [
      { name: "scripts", relPath: "scripts", isDir: true, sizeBytes: 0, mtimeMs: 0 },
      { name: "split.py", relPath: "scripts/split.py", isDir: false, sizeBytes: 3100, mtimeMs: Date.now() - 7_200_000 },
      { name: "SKILL.md", relPath: "SKILL.md", isDir: false, sizeBytes: 2048, mtimeMs: Date.now() },
      { name: "README.txt", relPath: "README.txt", isDir: false, sizeBytes: 120, mtimeMs: Date.now() },
    ],
  };
  window.__CORVANTIS_IPC__ = Object.freeze({
    invoke: (cmd, args = {}) => {
      calls.push({ cmd, args });
      return cmd in answers ? Promise.resolve(answers[cmd](args)) : Promise.reject(`Command ${cmd} not found`);
    },
    listen: () => Promise.resolve(() => {}),
  });
}

const callsOf = (page, cmd) => page.evaluate((c) => window.__calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);

describe("a skill inside the shell", () => {
  const route = "/skills/" + encodeURIComponent("/home/u/.agents/skills/pdf-tools/SKILL.md");

  it("saves edited front matter with Ctrl+S, asks before switching while dirty, and lists the folder's files", async () => {
    const page = await h.open(route, { initScript: folderShell });
    const detail = pane(page);
    await detail.locator(".md-body h1", { hasText: "PDF tools" }).waitFor();

    await detail.getByRole("button", { name: "1 more field" }).click();
    assert.equal(await detail.getByRole("textbox", { name: "Value" }).inputValue(), "MIT");
    await detail.getByRole("textbox", { name: "Description" }).fill("Reads and splits PDFs");
    await detail.getByText("unsaved").waitFor();

    await page.evaluate(() =>
      window.dispatchEvent(new CustomEvent("corvantis:request-navigation", { cancelable: true, detail: { id: "other" } })),
    );
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Save your changes before switching skills?").waitFor();
    await page.waitForTimeout(400);
    await h.screenshot(page, "detail-unsaved-dialog");
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });

    await page.keyboard.press("Control+s");
    await detail.getByText("Saved").waitFor();
    assert.deepEqual(await callsOf(page, "save_skill"), [
      {
        path: "/home/u/.agents/skills/pdf-tools/SKILL.md",
        content: "---\nname: pdf-tools\ndescription: Reads and splits PDFs\nlicense: MIT\n---\n\n# PDF tools\n\nSplit and merge.\n",
      },
    ]);

    await detail.getByRole("button", { name: "Files" }).click();
    const rows = detail.locator("[data-testid=files-view] [role=button]");
    await rows.first().waitFor();
    assert.deepEqual(await rows.allInnerTexts().then((t) => t.map((x) => x.split("\n")[0])), ["split.py", "README.txt", "SKILL.md"]);
    await detail.getByRole("navigation", { name: "File location" }).getByText("pdf-tools").waitFor();
    await rows.first().click();
    await detail.getByText("scripts/split.py").waitFor();
    await detail.getByRole("button", { name: "Open file externally" }).last().click();
    await page.waitForFunction(() => window.__calls.some((c) => c.cmd === "shell:opener.open_path"));
    assert.deepEqual(await callsOf(page, "shell:opener.open_path"), [
      { path: "/home/u/.agents/skills/pdf-tools/scripts/split.py" },
    ]);
    await page.waitForTimeout(300);
    await h.screenshot(page, "detail-files");

    await detail.getByRole("button", { name: "More actions" }).click();
    await detail.getByTestId("more-actions-menu").waitFor();
    await page.waitForTimeout(400);
    await h.screenshot(page, "detail-menu");
    await detail.getByRole("button", { name: "Remove", exact: true }).click();
    await page.getByRole("dialog").getByText("Remove this skill?").waitFor();
    assert.equal(await detail.getByTestId("more-actions-menu").count(), 0);
    await page.waitForTimeout(400);
    await h.screenshot(page, "detail-remove-dialog");
    await page.getByRole("dialog").getByRole("button", { name: "Cancel" }).click();
    assert.deepEqual(await callsOf(page, "remove_skill"), []);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

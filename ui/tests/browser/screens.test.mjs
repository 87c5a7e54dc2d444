// The hygiene and discovery screens in Chromium: demo mode, and a scripted
// stand-in shell whose disk changes as the page removes and installs skills.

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

// Runs in the page before its scripts: a shell whose answers follow `disk`.
// Removals take skills off the disk and locations out of the diagnosis; an
// install adds a skill.
function scriptedShell(disk) {
  const listeners = {};
  const emit = (name, payload) => (listeners[name] ?? []).forEach((handler) => handler(payload));
  const wait = (ms) => new Promise((done) => setTimeout(done, ms));
  window.__calls = [];
  const answers = {
    scan_skills: () => disk.skills,
    get_custom_folders: () => [],
    diagnose_inventory: () => disk.report,
    list_destinations: () => disk.destinations,
    watch_skills: () => null,
    remove_skill: ({ path }) => {
      disk.skills = disk.skills.filter((s) => s.path !== path);
      for (const issue of disk.report.issues) issue.locations = issue.locations.filter((l) => l !== path);
      disk.report.issues = disk.report.issues.filter((issue) => issue.locations.length > 1);
      return null;
    },
    remove_orphan: ({ path }) => {
      disk.report.orphans = disk.report.orphans.filter((o) => o.path !== path);
      return null;
    },
    search_skills: async () => {
      await wait(200);
      return disk.hits;
    },
    fetch_skill_md: async ({ id }) => {
      const total = disk.preview.files.length;
      for (let current = 1; current <= total; current++) {
        emit("discover-download-progress", { current, id, total });
        await wait(400);
      }
      return disk.preview;
    },
    install_skill: ({ dest, name }) => {
      const folder = disk.destinations.find((d) => d.id === dest).path;
      const path = `${folder}/${name}/SKILL.md`;
      disk.skills = [...disk.skills, { id: path, name, description: "", version: "", tools: [dest], path, mtime_ms: Date.now(), size_bytes: 900, content: "" }];
      return path;
    },
    "shell:opener.reveal": () => null,
  };
  window.__CORVANTIS_IPC__ = Object.freeze({
    invoke: async (cmd, args = {}) => {
      window.__calls.push({ cmd, args });
      if (!(cmd in answers)) throw `Command ${cmd} not found`;
      return answers[cmd](args);
    },
    listen: async (name, handler) => {
      (listeners[name] ??= []).push(handler);
      return () => {
        listeners[name] = listeners[name].filter((h) => h !== handler);
      };
    },
  });
}

const HOME = "/home/ana";
const callsOf = (page, cmd) => page.evaluate((c) => window.__calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);

describe("hygiene screen", () => {
  const loc = (root) => `${HOME}/${root}/pdf-extract/SKILL.md`;
  const found = (path) => ({ id: path, name: path.split("/").at(-2), description: "", version: "", tools: ["Global"], path, mtime_ms: 1, size_bytes: 9216, content: "" });
  const disk = {
    skills: [".agents", ".claude", ".cursor"].map((dot) => found(loc(`${dot}/skills`))).concat(
      [".agents", ".codex"].map((dot) => found(`${HOME}/${dot}/skills/code-review/SKILL.md`)),
    ),
    destinations: [],
    report: {
      total_skills: 41,
      total_bytes: 389_120,
      issues: [
        { name: "pdf-extract", kind: "duplicate", locations: [loc(".agents/skills"), loc(".claude/skills"), loc(".cursor/skills")], size_bytes: 18_432, canonical: loc(".claude/skills") },
        { name: "code-review", kind: "divergent", locations: [`${HOME}/.agents/skills/code-review/SKILL.md`, `${HOME}/.codex/skills/code-review/SKILL.md`], size_bytes: 21_504, canonical: `${HOME}/.codex/skills/code-review/SKILL.md` },
      ],
      orphans: [{ path: `${HOME}/.claude/skills/old-draft`, root: `${HOME}/.claude/skills`, size_bytes: 4096 }],
    },
  };

  it("lists the groups and orphans, removes the other copies and the orphan, and ends all clean", async () => {
    const page = await h.open("/hygiene", { initScript: scriptedShell, initArg: disk });
    await page.getByText("41 skills · 380 KB on disk").waitFor();
    const pdf = page.getByRole("radiogroup", { name: "pdf-extract" });
    assert.equal(await pdf.getByRole("radio", { checked: true }).getAttribute("title"), loc(".claude/skills"));
    await page.waitForTimeout(600);
    await h.screenshot(page, "hygiene-issues");

    await page.getByRole("button", { name: "Remove other 2" }).click();
    await pdf.waitFor({ state: "detached" });
    assert.deepEqual(
      (await callsOf(page, "remove_skill")).map((a) => a.path),
      [loc(".agents/skills"), loc(".cursor/skills")],
    );
    await page.getByRole("radio", { name: /\.agents\/skills\/code-review/ }).click();
    await page.getByRole("button", { name: "Remove other 1" }).click();
    await page.getByRole("button", { name: "Remove orphaned folder" }).click();
    await page.getByText("No issues found").waitFor();
    assert.deepEqual(await callsOf(page, "remove_orphan"), [{ path: `${HOME}/.claude/skills/old-draft`, archive: false }]);
    await page.waitForTimeout(400);
    await h.screenshot(page, "hygiene-clean");
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it("shows only the demo hint outside the shell", async () => {
    const page = await h.open("/hygiene", { storage: { "corvantis.lang": "pt-BR" } });
    await page.getByText("O diagnóstico de higiene roda sobre o inventário real e não está disponível no modo demo.").waitFor();
    assert.equal(await page.getByText("Executando diagnóstico…").count(), 0);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe("discovery screen", () => {
  it("searches and installs sample skills in demo mode", async () => {
    const page = await h.open("/discover");
    await page.getByText("91,000+ public skills on GitHub").waitFor();
    await page.waitForTimeout(500);
    await h.screenshot(page, "discover-hero");
    await page.getByRole("textbox").fill("  testing ");
    await page.keyboard.press("Enter");
    await page.getByText("6 results for “testing”").waitFor();
    await page.locator(".skill-row", { hasText: "webapp-testing" }).click();
    await page.getByRole("button", { name: "Install", exact: true }).click();
    await page.getByText("✓ ~/.agents/skills/webapp-testing/SKILL.md (demo)").waitFor();
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it("searches and previews from the address, shows progress, installs and names the copy", async () => {
    const disk = {
      skills: [],
      report: { total_skills: 0, total_bytes: 0, issues: [], orphans: [] },
      hits: [
        { id: "acme/agent-skills/pdf", name: "pdf", installs: 48_210, source: "acme/agent-skills" },
        { id: "acme/agent-skills/pdf-forms", name: "pdf-forms", installs: 920, source: "acme/agent-skills" },
      ],
      preview: {
        content: "---\nname: pdf\ndescription: Read, fill and merge PDF files.\n---\n\n# pdf\n\nUse this skill whenever a task involves PDF files.\n",
        source_url: "https://github.com/acme/agent-skills/tree/main/skills/pdf",
        files: [
          { path: "scripts/fill.py", content: "print('fill')\n".repeat(40) },
          { path: "reference.md", content: "# Reference\n".repeat(30) },
        ],
      },
      destinations: [
        { id: "Global", label: "Global", kind: "global", path: `${HOME}/.agents/skills`, available: true },
        { id: "Claude Code", label: "Claude Code", kind: "tool", path: `${HOME}/.claude/skills`, available: true },
        { id: "Codex", label: "Codex", kind: "tool", path: `${HOME}/.codex/skills`, available: false },
      ],
    };
    const page = await h.open("/discover?q=pdf&sel=1", { initScript: scriptedShell, initArg: disk });
    await page.getByText("2 results for “pdf”").waitFor();
    await page.getByText(/^[12]\/2$/).waitFor();
    await page.getByText("3 files").waitFor();
    const group = page.getByRole("group", { name: "Install to" });
    assert.deepEqual(await group.getByRole("button").allTextContents(), ["Global", "Claude Code"]);
    await group.getByRole("button", { name: "Claude Code" }).click();
    await page.waitForTimeout(300);
    await h.screenshot(page, "discover-preview");

    await page.getByRole("button", { name: "Install", exact: true }).click();
    await page.getByText("“pdf” installed to Claude Code").waitFor();
    await page.getByText(`Already installed in this destination — remove it first: ${HOME}/.claude/skills/pdf/SKILL.md`).waitFor();
    assert.equal(await page.getByRole("button", { name: "Installed", exact: true }).isDisabled(), true);
    await h.screenshot(page, "discover-installed");
    await page.getByRole("button", { name: "View installed skill" }).click();
    await page.waitForURL(/\/skills\//);
    assert.equal(new URL(page.url()).pathname, "/skills/" + encodeURIComponent(`${HOME}/.claude/skills/pdf/SKILL.md`));
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

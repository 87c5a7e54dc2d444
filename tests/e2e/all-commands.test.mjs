// Every one of the sixteen commands answers through the real window. The
// catalog is reached through a proxy address where nothing listens, so no
// request leaves the machine and the catalog commands reject with the HTTP
// client's text.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { startApp, skillText } from "./harness.mjs";

test("all_sixteen_commands_answer_through_the_window", async () => {
  const saved = { https_proxy: process.env.https_proxy, HTTPS_PROXY: process.env.HTTPS_PROXY };
  process.env.https_proxy = process.env.HTTPS_PROXY = "http://127.0.0.1:9";
  const app = await startApp({
    files: {
      ".claude/skills/alpha/SKILL.md": skillText("alpha", "First"),
      ".claude/skills/alpha/notes.txt": "notes",
      ".agents/skills/beta/SKILL.md": skillText("beta", "Second"),
    },
  });
  for (const [k, v] of Object.entries(saved)) v === undefined ? delete process.env[k] : (process.env[k] = v);
  try {
    const home = app.home;
    const alpha = `${home}/.claude/skills/alpha/SKILL.md`;
    const beta = `${home}/.agents/skills/beta/SKILL.md`;
    mkdirSync(join(home, ".claude/skills/empty-orphan"), { recursive: true });
    mkdirSync(join(home, "extra/skills/gamma"), { recursive: true });
    const ok = async (cmd, args) => {
      const r = await app.ipc(cmd, args);
      assert.equal(r.ok, true, `${cmd}: ${r.rejection}`);
      return r.value;
    };

    assert.equal((await ok("scan_skills")).length, 2);
    assert.deepEqual(await ok("scan_skills_folder", { path: join(home, "extra") }), []);
    assert.ok((await ok("list_destinations")).some((d) => d.id === "Claude Code"));
    assert.equal(await ok("read_skill", { path: alpha }), skillText("alpha", "First"));
    assert.equal(await ok("save_skill", { path: alpha, content: skillText("alpha", "Edited") }), null);
    assert.equal(await ok("read_skill", { path: alpha }), skillText("alpha", "Edited"));
    assert.deepEqual((await ok("list_skill_files", { path: alpha })).map((f) => f.name).sort(), ["SKILL.md", "notes.txt"]);
    const report = await ok("diagnose_inventory");
    assert.equal(report.total_skills, 2);
    assert.deepEqual(report.orphans.map((o) => o.path), [join(home, ".claude/skills/empty-orphan")]);
    assert.equal(await ok("remove_orphan", { path: join(home, ".claude/skills/empty-orphan"), archive: null }), null);
    assert.equal(await ok("set_custom_folders", { folders: [{ path: join(home, "extra"), name: "Extra" }] }), null);
    assert.deepEqual(await ok("get_custom_folders"), [{ path: join(home, "extra"), name: "Extra" }]);
    const copy = await ok("move_skill", { source: beta, destination: "Claude Code", duplicate: true });
    assert.equal(copy, `${home}/.claude/skills/beta/SKILL.md`);
    assert.equal(await ok("remove_skill", { path: copy, archive: true }), null);
    assert.ok(existsSync(`${home}/.claude/skills/beta.zip`));
    assert.equal(await ok("watch_skills"), null);
    const installed = await ok("install_skill", { dest: "Global", name: "delta", content: skillText("delta", "Installed"), files: null });
    assert.equal(installed, `${home}/.agents/skills/delta/SKILL.md`);
    for (const [cmd, args] of [["search_skills", { query: "pdf" }], ["fetch_skill_md", { id: "owner/repo/skill" }]]) {
      const r = await app.ipc(cmd, args);
      assert.equal(r.ok, false, cmd);
      assert.doesNotMatch(r.rejection, /not found$/, cmd);
    }
  } finally {
    await app.close();
  }
});

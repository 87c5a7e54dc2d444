// Commands and shell services through the injected object of the real page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { startApp, skillText } from "./harness.mjs";

const fixture = {
  ".claude/skills/alpha/SKILL.md": skillText("alpha", "First skill"),
  ".agents/skills/beta/SKILL.md": skillText("beta", "Second skill"),
};

test("scan_skills_returns_the_skills_of_the_home_folder", async () => {
  const app = await startApp({ files: fixture });
  try {
    const { ok, value } = await app.ipc("scan_skills");
    assert.ok(ok);
    assert.deepEqual(value.map((s) => s.name).sort(), ["alpha", "beta"]);
    const alpha = value.find((s) => s.name === "alpha");
    assert.equal(alpha.path, `${app.home}/.claude/skills/alpha/SKILL.md`);
    assert.equal(alpha.description, "First skill");
    assert.equal(alpha.content, "");
    // Key order as the page sees it: WebDriver's own transport reorders keys, so read them in the page.
    const keys = await app.browser.executeAsync((done) => {
      window.__CORVANTIS_IPC__.invoke("scan_skills").then((skills) => done(JSON.stringify(Object.keys(skills[0]))));
    });
    assert.deepEqual(JSON.parse(keys), [
      "id", "name", "description", "version", "tools", "path", "mtime_ms", "size_bytes", "content",
    ]);
  } finally {
    await app.close();
  }
});

test("rejections_carry_the_exact_texts", async () => {
  const app = await startApp({ files: fixture });
  try {
    const cases = [
      ["scan_skill", {}, "Command scan_skill not found"],
      ["Scan_skills", {}, "Command Scan_skills not found"],
      ["save_skill", {}, "invalid args `path` for command `save_skill`: command save_skill missing required key path"],
      ["shell:window.set_title", { title: "x" }, "Command shell:window.set_title not allowed by ACL"],
      ["shell:dialog.confirm", { message: "x" }, "Command shell:dialog.confirm not allowed by ACL"],
      ["shell:opener.open_path", { path: "/etc/hostname" }, "Path not allowed: /etc/hostname"],
    ];
    for (const [cmd, args, text] of cases) {
      assert.deepEqual(await app.ipc(cmd, args), { ok: false, rejection: text }, cmd);
    }
    const wrongType = await app.ipc("read_skill", { path: 5 });
    assert.equal(wrongType.ok, false);
    assert.match(wrongType.rejection, /^invalid args `path` for command `read_skill`: .+/);
  } finally {
    await app.close();
  }
});

test("a_bytes_body_and_values_that_are_not_json_are_refused", async () => {
  const app = await startApp();
  try {
    const outcomes = await app.browser.executeAsync((done) => {
      const ipc = window.__CORVANTIS_IPC__;
      const settle = (p) => p.then((v) => ({ ok: true, v }), (e) => ({ ok: false, e: String(e) }));
      Promise.all([
        settle(ipc.invoke("read_skill", new Uint8Array([1, 2, 3]))),
        settle(ipc.invoke("read_skill", { path: () => "x" })),
        settle(ipc.invoke("read_skill", { path: new Map() })),
        settle(ipc.invoke("read_skill", { path: 10n })),
        new Promise((resolve) => {
          const unreadable = { get path() { throw new Error("unreadable"); } };
          try { settle(ipc.invoke("read_skill", unreadable)).then(resolve); }
          catch (e) { resolve({ thrown: String(e) }); }
        }),
      ]).then(done);
    });
    assert.deepEqual(outcomes[0], {
      ok: false,
      e: "invalid args `path` for command `read_skill`: command read_skill expected a value for key path but the IPC call used a bytes payload",
    });
    for (const outcome of outcomes.slice(1, 4)) {
      assert.equal(outcome.ok, false);
      assert.match(outcome.e, /^invalid args for command read_skill: args\.path is a/);
    }
    // Arguments that cannot even be read are refused the same way, never thrown.
    assert.deepEqual(outcomes[4], { ok: false, e: "invalid args for command read_skill: args cannot be read: unreadable" });
  } finally {
    await app.close();
  }
});

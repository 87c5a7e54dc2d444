// The catalog commands run as tasks beside the synchronous commands.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:net";
import { startApp, skillText } from "./harness.mjs";

const fixture = { ".claude/skills/alpha/SKILL.md": skillText("alpha", "First skill") };

test("an_asynchronous_command_replies_after_a_synchronous_one_started_later", async () => {
  // A proxy that holds the catalog request open keeps the task busy without
  // any request leaving the machine.
  const held = [];
  const proxy = createServer((socket) => held.push(socket));
  await new Promise((r) => proxy.listen(0, "127.0.0.1", r));
  const proxyUrl = `http://127.0.0.1:${proxy.address().port}`;
  const saved = { https_proxy: process.env.https_proxy, HTTPS_PROXY: process.env.HTTPS_PROXY };
  process.env.https_proxy = process.env.HTTPS_PROXY = proxyUrl;
  const app = await startApp({ files: fixture });
  for (const [k, v] of Object.entries(saved)) v === undefined ? delete process.env[k] : (process.env[k] = v);
  try {
    const release = setTimeout(() => held.forEach((s) => s.destroy()), 1500);
    const order = await app.browser.executeAsync((done) => {
      const ipc = window.__CORVANTIS_IPC__;
      const seen = [];
      const search = ipc.invoke("search_skills", { query: "pdf" }).finally(() => seen.push("search_skills"));
      const scan = ipc.invoke("scan_skills").finally(() => seen.push("scan_skills"));
      Promise.allSettled([search, scan]).then(() => done(seen));
    });
    clearTimeout(release);
    assert.deepEqual(order, ["scan_skills", "search_skills"]);
    assert.ok(held.length > 0, "the catalog request reached the proxy");
  } finally {
    await app.close();
    held.forEach((s) => s.destroy());
    proxy.close();
  }
});

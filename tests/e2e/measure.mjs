// Figures for the record, not a test: time from the program's start to the
// page's first load, and the proportional memory (PSS) of the window process
// and of WebKit's web and network processes once the page has settled.
//   xvfb-run -a node measure.mjs   (CORVANTIS_BIN as for run.sh)
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { startApp, skillText } from "./harness.mjs";

const children = (pid) => {
  try {
    return execFileSync("pgrep", ["-P", String(pid)], { encoding: "utf8" }).trim().split("\n").filter(Boolean).map(Number);
  } catch {
    return [];
  }
};
const name = (pid) => readFileSync(`/proc/${pid}/comm`, "utf8").trim();
const pssKiB = (pid) => Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]);
const descendants = (pid) => children(pid).flatMap((c) => [c, ...descendants(c)]);

const files = {};
for (let i = 0; i < 40; i++) files[`.claude/skills/skill-${i}/SKILL.md`] = skillText(`skill-${i}`, `Skill number ${i}`);
const runs = [];
for (let run = 0; run < Number(process.env.RUNS ?? 3); run++) {
  const app = await startApp({ files });
  const loadedAt = await app.browser.execute(() => {
    const nav = performance.getEntriesByType("navigation")[0];
    return performance.timeOrigin + nav.loadEventEnd;
  });
  await new Promise((r) => setTimeout(r, 3000));
  const all = descendants(process.pid).map((pid) => ({ pid, comm: name(pid) }));
  const pick = (comm) => all.filter((p) => p.comm.startsWith(comm)).reduce((sum, p) => sum + pssKiB(p.pid), 0);
  runs.push({
    firstLoadMs: Math.round(loadedAt - app.startedAt()),
    windowPssKiB: pick("corvantis"),
    webPssKiB: pick("WebKitWebProces"),
    networkPssKiB: pick("WebKitNetworkPr"),
  });
  await app.close();
}
console.log(JSON.stringify(runs, null, 1));

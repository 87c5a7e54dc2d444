// Figures for the record, not a test: time from the program's start to the
// page's first load, and the proportional memory (PSS) of the window process
// and of WebKit's web and network processes once the page has settled, for
// each inventory size in SKILLS (default "40,10000": a small home and one of
// ten thousand skills of about 7 KB each). With many skills the figures are
// taken twice: once the first scan has settled, and again after a change to
// one SKILL.md has made the page refresh (scan and diagnosis).
//   xvfb-run -a node measure.mjs   (CORVANTIS_BIN as for run.sh; RUNS, SKILLS)
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startApp, skillText } from "./harness.mjs";

const children = (pid) => {
  try {
    return execFileSync("pgrep", ["-P", String(pid)], { encoding: "utf8" }).trim().split("\n").filter(Boolean).map(Number);
  } catch {
    return [];
  }
};
const name = (pid) => readFileSync(`/proc/${pid}/comm`, "utf8").trim();
// Kilobytes of one line of smaps_rollup; 0 once the process has ended.
const rollupKiB = (pid, field) => {
  try {
    return Number(new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]);
  } catch {
    return 0;
  }
};
const descendants = (pid) => children(pid).flatMap((c) => [c, ...descendants(c)]);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const roots = [".claude/skills", ".agents/skills", ".codex/skills", ".cursor/skills"];
const body = "Steps to follow, with an example or two.\n".repeat(160);
function inventory(count) {
  const files = {};
  for (let i = 0; i < count; i++) {
    files[`${roots[i % roots.length]}/skill-${i}/SKILL.md`] = skillText(`skill-${i}`, `Skill number ${i}`) + body;
  }
  return files;
}

function pss() {
  const all = descendants(process.pid).map((pid) => ({ pid, comm: name(pid) }));
  const pick = (comm, field = "Pss") =>
    all.filter((p) => p.comm.startsWith(comm)).reduce((sum, p) => sum + rollupKiB(p.pid, field), 0);
  // The libraries' share of PSS depends on how many other processes map
  // them; the window's anonymous memory (heap, arenas) is its own.
  return {
    windowPssKiB: pick("corvantis"),
    windowAnonKiB: pick("corvantis", "Anonymous"),
    webPssKiB: pick("WebKitWebProces"),
    networkPssKiB: pick("WebKitNetworkPr"),
  };
}

// Waits until the window process's PSS stops moving (within 1% over two
// seconds), for at most `limitMs`.
async function settle(limitMs) {
  const deadline = Date.now() + limitMs;
  let last = pss();
  for (;;) {
    await sleep(2000);
    const now = pss();
    const steady = Math.abs(now.windowPssKiB - last.windowPssKiB) <= last.windowPssKiB / 100;
    last = now;
    if (steady || Date.now() > deadline) return now;
  }
}

const sizes = (process.env.SKILLS ?? "40,10000").split(",").map(Number);
const results = [];
for (const skills of sizes) {
  const files = inventory(skills);
  for (let run = 0; run < Number(process.env.RUNS ?? 3); run++) {
    const app = await startApp({ files });
    const loadedAt = await app.browser.execute(() => {
      const nav = performance.getEntriesByType("navigation")[0];
      return performance.timeOrigin + nav.loadEventEnd;
    });
    await sleep(3000);
    const figures = { skills, firstLoadMs: Math.round(loadedAt - app.startedAt()), ...(await settle(60_000)) };
    if (skills >= 1000) {
      const changed = join(app.home, roots[0], "skill-0/SKILL.md");
      writeFileSync(changed, skillText("skill-0", "Changed") + body);
      await sleep(3000);
      const after = await settle(60_000);
      figures.afterRefresh = after;
    }
    results.push(figures);
    await app.close();
  }
}
console.log(JSON.stringify(results, null, 1));

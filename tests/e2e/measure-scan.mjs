// Figures for the record, not a test: scan_skills timed in the page (from the
// call to the parsed list) on a synthetic tree of 10,000 skills, a full scan
// and a memory hit, each beside the floor measured in the same run:
//   find <roots> -maxdepth 8 <prune> -iname SKILL.md -type f -print0 | xargs -0 sha256sum
//   xvfb-run -a node measure-scan.mjs   (CORVANTIS_BIN as for run.sh; BENCH_SCAN
//   names the built bench_scan, which makes the tree; SKILLS and RUNS optional)
import { execFileSync, execSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, utimesSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { startApp, waitFor } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const benchScan = process.env.BENCH_SCAN ?? join(here, "../../build-test/bench/bench_scan");
const skills = Number(process.env.SKILLS ?? 10000);
const runs = Number(process.env.RUNS ?? 5);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

const base = mkdtempSync(join(tmpdir(), "corvantis-measure-"));
const home = join(base, "home");
const floorCommand = execFileSync(benchScan, [`--make-tree=${home}`, `--skills=${skills}`], { encoding: "utf8" }).trim();
const firstRoot = join(home, ".agents/skills");

const floor = () => {
  const start = process.hrtime.bigint();
  execSync(floorCommand, { stdio: "ignore", shell: "/bin/sh" });
  return Number(process.hrtime.bigint() - start) / 1e6;
};

const loadStart = load();
const app = await startApp({ home });
try {
  const scanInPage = () =>
    app.browser.executeAsync((done) => {
      const start = performance.now();
      window.__CORVANTIS_IPC__.invoke("scan_skills", {}).then(
        (list) => done({ ms: performance.now() - start, count: list.length }),
        (error) => done({ error: String(error) }),
      );
    });
  // The page's own first scan has filled the caches once it shows rows.
  await waitFor(async () => (await scanInPage()).count > 0, "the first scan", 120_000);
  let stamp = 1_700_000_000;
  const figures = { floor: [], fullScan: [], memoryHit: [] };
  for (let run = 0; run < runs; run++) {
    figures.floor.push(floor());
    // A new time on one root changes the fingerprint: no cache can answer.
    utimesSync(firstRoot, ++stamp, stamp);
    const full = await scanInPage();
    if (full.error) throw new Error(full.error);
    figures.fullScan.push(full.ms);
    const hit = await scanInPage();
    if (hit.error) throw new Error(hit.error);
    figures.memoryHit.push(hit.ms);
  }
  const floorMs = median(figures.floor);
  console.log(`load average: ${loadStart} (start), ${load()} (end); ${skills} skills, median of ${runs}`);
  const names = { floor: "floor (find | sha256sum)", fullScan: "scan_skills full scan, in the page", memoryHit: "scan_skills memory hit, in the page" };
  for (const [key, values] of Object.entries(figures)) {
    const ms = median(values);
    console.log(`${names[key].padEnd(40)} ${ms.toFixed(1).padStart(9)} ms ${(ms / floorMs).toFixed(2).padStart(7)}x floor`);
  }
} finally {
  await app.close();
  rmSync(base, { recursive: true, force: true });
}

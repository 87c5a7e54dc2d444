// The keystroke measurement of spotlight-keystroke.mjs in the real window:
// the program (built with CORVANTIS_AUTOMATION=ON, named by CORVANTIS_BIN)
// scans a temporary home holding `skills` SKILL.md files, and WebDriver types
// into the spotlight. Only the update time is taken: under Xvfb the web view
// runs one animation frame and then no more, so there is no next frame to
// wait for. Run under a display, e.g.:
//   CORVANTIS_BIN=build-x/src/corvantis xvfb-run -a -s "-screen 0 1920x1080x24" node ui/bench/spotlight-keystroke-webkit.mjs [skills=5000] [rounds=3]

import { loadavg } from "node:os";
import { startApp, skillText, waitFor } from "../../tests/e2e/harness.mjs";
import { syntheticSkills } from "./synthetic-skills.mjs";

const COUNT = Number(process.argv[2] ?? 5000);
const ROUNDS = Number(process.argv[3] ?? 3);
const QUERY = "data pipe";
const roots = [".agents/skills", ".claude/skills", ".cursor/skills", ".codex/skills"];

const files = {};
syntheticSkills(COUNT).forEach(({ name, description }, i) => {
  files[`${roots[i % roots.length]}/${name}-${i}/SKILL.md`] = skillText(name, description);
});

function summary(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))].toFixed(1);
  return `median ${at(0.5)} ms, p90 ${at(0.9)} ms, max ${at(1)} ms`;
}

const app = await startApp({ files });
try {
  const footer = () => app.browser.execute(() => document.querySelector("[data-testid=skill-list] footer")?.textContent ?? "");
  await waitFor(async () => (await footer()).includes(`of ${COUNT} skills`), "the scanned skills", 120_000);
  await app.browser.execute(() => {
    window.__update = [];
    let start = 0;
    window.addEventListener("keydown", () => (start = performance.now()), true);
    window.addEventListener("input", () => window.__update.push(performance.now() - start));
    window.dispatchEvent(new CustomEvent("corvantis:open-spotlight"));
  });
  const input = await app.browser.$('[role="combobox"]');
  await input.waitForExist();
  await new Promise((r) => setTimeout(r, 300));
  await app.browser.execute(() => (window.__update.length = 0));
  for (let round = 0; round < ROUNDS; round++) {
    for (const ch of QUERY) {
      await app.browser.keys(ch);
      await new Promise((r) => setTimeout(r, 50));
    }
    for (let i = 0; i < QUERY.length; i++) {
      await app.browser.keys("Backspace");
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  const update = await app.browser.execute(() => window.__update);
  console.log(`${COUNT} skills on disk, in the real window; ${update.length} keystrokes typing "${QUERY}" and erasing it`);
  console.log(`update: ${summary(update)}`);
  console.log(`machine load average while measuring: ${loadavg()[0].toFixed(1)}`);
} finally {
  await app.close();
}

// How long one keystroke in the spotlight takes with a large store, typing a
// query and erasing it again, several rounds. Two figures per keystroke:
//   update: keydown until the page's handlers are done (the store, the
//           spotlight and the list rendered and written to the document);
//   frame:  keydown until the frame after that update has been produced.
// Run after `npm run build`:  node bench/spotlight-keystroke.mjs [skills=5000] [rounds=5]

import { loadavg } from "node:os";
import { startHarness } from "../tests/browser/harness.mjs";
import { standInShell } from "../tests/browser/stand-in-shell.mjs";
import { syntheticSkills } from "./synthetic-skills.mjs";

const COUNT = Number(process.argv[2] ?? 5000);
const ROUNDS = Number(process.argv[3] ?? 5);
const QUERY = "data pipe";

// Runs before the page's scripts, after the stand-in shell: the two clocks.
function clocks() {
  window.__update = [];
  window.__frame = [];
  let start = 0;
  window.addEventListener(
    "keydown",
    () => {
      start = performance.now();
      const begun = start;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => window.__frame.push(performance.now() - begun);
        channel.port2.postMessage(null);
      });
    },
    true,
  );
  // Bubbling to the window comes after React's own handler at the root.
  window.addEventListener("input", () => window.__update.push(performance.now() - start));
}

function summary(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))].toFixed(1);
  return `median ${at(0.5)} ms, p90 ${at(0.9)} ms, max ${at(1)} ms`;
}

const h = await startHarness();
try {
  const page = await h.open("/", { initScript: standInShell, initArg: syntheticSkills(COUNT) });
  await page.addInitScript(clocks);
  await page.reload();
  const footer = page.locator("[data-testid=skill-list] footer");
  await footer.getByText(`of ${COUNT} skills`).waitFor();
  await page.waitForTimeout(1000);
  await page.keyboard.press("Control+k");
  await page.getByRole("combobox").waitFor();
  await page.waitForTimeout(300);
  await page.evaluate(() => {
    window.__update.length = 0;
    window.__frame.length = 0;
  });
  let narrowed = "";
  for (let round = 0; round < ROUNDS; round++) {
    for (const ch of QUERY) {
      await page.keyboard.type(ch);
      await page.waitForTimeout(50);
    }
    narrowed = await footer.textContent();
    for (let i = 0; i < QUERY.length; i++) {
      await page.keyboard.press("Backspace");
      await page.waitForTimeout(50);
    }
  }
  const { update, frame } = await page.evaluate(() => ({ update: window.__update, frame: window.__frame }));
  console.log(`${COUNT} skills in the store; ${update.length} keystrokes typing "${QUERY}" (list: "${narrowed}") and erasing it (list: "${await footer.textContent()}")`);
  console.log(`update: ${summary(update)}`);
  console.log(`frame:  ${summary(frame)}`);
  console.log(`machine load average while measuring: ${loadavg()[0].toFixed(1)}`);
  if (page.errors.length) console.log("page errors:", page.errors);
} finally {
  await h.close();
}

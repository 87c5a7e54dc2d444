// Figures for the record, not a test: how the page keeps up at scale, in the
// real window (the program built with CORVANTIS_AUTOMATION=ON, named by
// CORVANTIS_BIN), each start in its own temporary home of generated skills.
//   CORVANTIS_BIN=build-test/src/corvantis \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node tests/e2e/measure-page.mjs [runs=3] [rows|spotlight|detail]
// Prints, per run and as medians over the runs:
//   rows:      start of the program to the first rows of 10,000 skills in the
//              document and a frame after them; floor: start to the page's
//              load event in the same start;
//   spotlight: keystroke to the frame after it, and the script part alone
//              (keydown until the page's handlers are done), 5,000 skills;
//   name:      keystroke in the name field while Preview shows a body of
//              21 KB, 108 KB; floor: the same keystroke with a 1 KB body;
//   preview:   opening a skill whose body is 437 KB until its first
//              section is in the document, until its last block is and a
//              frame has followed, and the longest time the page did not
//              answer meanwhile (its longest task).
// "Frame" is a requestAnimationFrame callback after the input, then a
// message posted from it: what runs after the frame's rendering. Under Xvfb
// the web view draws a first frame and then no more unless it draws without
// the DMA-BUF renderer, so that is the default here.
import { loadavg } from "node:os";
import { startApp, skillText, waitFor } from "./harness.mjs";
import { syntheticSkills } from "../../ui/bench/synthetic-skills.mjs";

const RUNS = Number(process.argv[2] ?? 3);
// One figure alone: rows, spotlight or detail (the name field and the preview).
const ONLY = process.argv[3];
process.env.WEBKIT_DISABLE_DMABUF_RENDERER ??= "1";
const ROOTS = [".agents/skills", ".claude/skills", ".cursor/skills", ".codex/skills"];
const QUERY = "data pipe";

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length === 0 ? NaN : s[Math.floor((s.length - 1) / 2)];
};
const max = (xs) => Math.max(...xs);
const ms = (x) => `${Math.round(x)} ms`;
const load = () => loadavg()[0].toFixed(1);
const pause = (t) => new Promise((r) => setTimeout(r, t));

function skillFiles(count) {
  const files = {};
  syntheticSkills(count).forEach(({ name, description }, i) => {
    files[`${ROOTS[i % ROOTS.length]}/${name}-${i}/SKILL.md`] = skillText(name, description);
  });
  return files;
}

/**
 * A Markdown body of about `bytes` bytes, made of what skill bodies hold:
 * headings, paragraphs with inline marks and links, lists, task lists,
 * fenced code, tables and quotes. Ends with a heading named `last`.
 */
function markdownBody(bytes, last = "The end") {
  const parts = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const block = [
      `## Section ${i}: handling step ${i}`,
      `Use \`tool-${i}\` to **prepare** the _input_ before running step ${i}; see [the guide](https://example.com/guide/${i}) and ~~old notes~~. Keep outputs small, check every result, and report failures with their exit codes.`,
      `- First item of list ${i} with \`code\`\n- Second item, **bold** and https://example.org/auto/${i}\n  - nested item ${i}\n- [ ] open task ${i}\n- [x] done task ${i}`,
      "```bash\n" + `for f in *.md; do\n  grep -n "step ${i}" "$f" | head -5\ndone\n` + "```",
      `| option | meaning | default |\n| --- | --- | --- |\n| \`--depth\` | how deep to walk | ${i % 7} |\n| \`--dry-run\` | change nothing | false |`,
      `> Note ${i}: the order of these steps matters.`,
      `1. Read the input.\n2. Transform it with step ${i}.\n3. Write the output.`,
    ].join("\n\n");
    parts.push(block);
    size += block.length + 2;
  }
  parts.push(`# ${last}`);
  return parts.join("\n\n") + "\n";
}

// Runs in the page: counts frames and records keystroke timings.
function installClocks() {
  if (window.__clocks) return;
  const c = (window.__clocks = { script: [], frame: [], start: 0 });
  window.addEventListener(
    "keydown",
    () => {
      const begun = (c.start = performance.now());
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => c.frame.push(performance.now() - begun);
        channel.port2.postMessage(null);
      });
    },
    true,
  );
  // Bubbling to the window comes after React's own handler at the root.
  window.addEventListener("input", () => c.script.push(performance.now() - c.start));
}

async function typeAndErase(browser, text, rounds) {
  for (let round = 0; round < rounds; round++) {
    for (const ch of text) {
      await browser.keys(ch);
      await pause(60);
    }
    for (let i = 0; i < text.length; i++) {
      await browser.keys("Backspace");
      await pause(60);
    }
  }
  await pause(300);
  return browser.execute(() => {
    const { script, frame } = window.__clocks;
    const out = { script: [...script], frame: [...frame] };
    script.length = 0;
    frame.length = 0;
    return out;
  });
}

async function measureRows() {
  const count = 10_000;
  const app = await startApp({ files: skillFiles(count) });
  try {
    await app.browser.setTimeout({ script: 120_000 });
    // The rows may already be there when the session first reaches the page.
    const seen = await app.browser.executeAsync((done) => {
      const rows = () => document.querySelector("[data-testid=skill-list] .skill-row");
      const finish = (already) => {
        const at = performance.timeOrigin + performance.now();
        // Drawn with the DMA-BUF renderer under Xvfb, the page gets no further frame.
        const noFrame = setTimeout(() => done({ already, at, framed: null }), 5000);
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => {
            clearTimeout(noFrame);
            done({ already, at, framed: performance.timeOrigin + performance.now() });
          };
          channel.port2.postMessage(null);
        });
      };
      if (rows()) return finish(true);
      const observer = new MutationObserver(() => {
        if (!rows()) return;
        observer.disconnect();
        finish(false);
      });
      observer.observe(document.body, { childList: true, subtree: true });
    });
    const loaded = await app.browser.execute(() => {
      const nav = performance.getEntriesByType("navigation")[0];
      return performance.timeOrigin + nav.loadEventEnd;
    });
    const started = app.startedAt();
    return {
      rowsMs: (seen.framed ?? seen.at) - started,
      inDocumentMs: seen.at - started,
      upperBound: seen.already,
      floorMs: loaded - started,
    };
  } finally {
    await app.close();
  }
}

async function measureSpotlight(rounds) {
  const count = 5_000;
  const app = await startApp({ files: skillFiles(count) });
  try {
    const { browser } = app;
    const footer = () => browser.execute(() => document.querySelector("[data-testid=skill-list] footer")?.textContent ?? "");
    await waitFor(async () => (await footer()).includes(`of ${count} skills`), "the scanned skills", 120_000);
    await pause(1500);
    await browser.execute(installClocks);
    await browser.execute(() => window.dispatchEvent(new CustomEvent("corvantis:open-spotlight")));
    await (await browser.$('[role="combobox"]')).waitForExist();
    await pause(300);
    const before = await footer();
    await browser.execute(() => (window.__clocks.script.length = window.__clocks.frame.length = 0));
    const timings = await typeAndErase(browser, QUERY, rounds);
    // The list behind the spotlight must have followed the last keystroke.
    await waitFor(async () => (await footer()) === before, "the list to show every row again", 30_000);
    // The floor: keys that only move the highlight, a frame with nothing to compute.
    for (let i = 0; i < 12; i++) {
      await browser.keys(i % 2 === 0 ? "ArrowDown" : "ArrowUp");
      await pause(60);
    }
    await pause(300);
    const floor = await browser.execute(() => window.__clocks.frame.slice());
    return { ...timings, floor };
  } finally {
    await app.close();
  }
}

const BODY_SIZES = { small: 1024, mid: 21 * 1024, large: 108 * 1024, huge: 437 * 1024 };

async function openSkill(browser, name) {
  await browser.execute((name) => {
    const row = [...document.querySelectorAll("[data-testid=skill-list] .skill-row")].find(
      (r) => r.querySelector("span")?.textContent === name,
    );
    row.click();
  }, name);
  // The typing left the skill shown before marked unsaved: leave it as it was.
  await pause(300);
  await browser.execute(() => {
    [...document.querySelectorAll("button")].find((b) => b.textContent === "Discard")?.click();
  });
}

async function measureDetail(rounds) {
  const files = {};
  for (const [key, bytes] of Object.entries(BODY_SIZES)) {
    files[`.agents/skills/body-${key}/SKILL.md`] =
      `---\nname: body-${key}\ndescription: A body of ${bytes} bytes\n---\n\n` + markdownBody(bytes, `Last of ${key}`);
  }
  const app = await startApp({ files });
  try {
    const { browser } = app;
    await browser.setTimeout({ script: 180_000 });
    await waitFor(
      () => browser.execute(() => document.querySelectorAll("[data-testid=skill-list] .skill-row").length === 4),
      "the skills",
    );
    await browser.execute(installClocks);
    const name = {};
    for (const key of ["small", "mid", "large"]) {
      await openSkill(browser, `body-${key}`);
      await waitFor(
        () => browser.execute((last) => document.querySelector(".md-body")?.textContent.includes(last) ?? false, `Last of ${key}`),
        `the preview of body-${key}`,
        60_000,
      );
      await pause(800);
      await (await browser.$('input[aria-label="Skill name"]')).click();
      await browser.execute(() => (window.__clocks.script.length = window.__clocks.frame.length = 0));
      name[key] = await typeAndErase(browser, "xyz", rounds);
    }

    // The huge body: from the press on its row until its last block is in
    // the document and a frame has followed; a chain of zero-delay messages
    // meanwhile shows the longest time the page could not answer.
    await openSkill(browser, "body-small");
    await pause(800);
    // The floor: the longest time the idle page does not answer, over 3 s.
    // Under Xvfb the window's frames are drawn in software on the same thread.
    const idleLongestMs = await browser.executeAsync((done) => {
      const channel = new MessageChannel();
      const begun = performance.now();
      let previous = begun;
      let longest = 0;
      channel.port1.onmessage = () => {
        const now = performance.now();
        longest = Math.max(longest, now - previous);
        previous = now;
        if (now - begun < 3000) channel.port2.postMessage(null);
        else done(longest);
      };
      channel.port2.postMessage(null);
    });
    await browser.execute((name, last) => {
      const result = (window.__preview = {});
      const channel = new MessageChannel();
      let previous = performance.now();
      let longest = 0;
      channel.port1.onmessage = () => {
        const now = performance.now();
        longest = Math.max(longest, now - previous);
        previous = now;
        if (!result.done) channel.port2.postMessage(null);
      };
      channel.port2.postMessage(null);
      const begun = performance.now();
      const row = [...document.querySelectorAll("[data-testid=skill-list] .skill-row")].find(
        (r) => r.querySelector("span")?.textContent === name,
      );
      row.click();
      // Cheap tests only: the document grows large.
      const check = () => {
        const shown = document.querySelector('input[aria-label="Skill name"]')?.value === name;
        const body = shown ? document.querySelector(".md-body") : null;
        if (result.topMs === undefined && body?.querySelector("h2")) result.topMs = performance.now() - begun;
        if (!body || ![...body.querySelectorAll("h1")].some((h) => h.textContent === last)) return setTimeout(check, 20);
        requestAnimationFrame(() => {
          const end = new MessageChannel();
          end.port1.onmessage = () => {
            Object.assign(result, { shownMs: performance.now() - begun, longestTaskMs: longest, done: true });
          };
          end.port2.postMessage(null);
        });
      };
      check();
    }, "body-huge", "Last of huge");
    const preview = await waitFor(
      () => browser.execute(() => (window.__preview.done ? window.__preview : null)),
      "the whole preview",
      300_000,
    );
    return { name, preview: { ...preview, idleLongestMs } };
  } finally {
    await app.close();
  }
}

const results = { rows: [], spotlight: [], name: [], preview: [] };
const wanted = (figure) => ONLY === undefined || ONLY === figure;
console.log(`load average at start: ${load()}`);
for (let run = 0; run < RUNS; run++) {
  if (wanted("rows")) {
    const rows = await measureRows();
    results.rows.push(rows);
    console.log(
      `run ${run + 1} rows: ${rows.upperBound ? "≤ " : ""}${ms(rows.rowsMs)} (in document ${ms(rows.inDocumentMs)}; floor, page loaded: ${ms(rows.floorMs)}) load ${load()}`,
    );
  }
  if (wanted("spotlight")) {
    const spot = await measureSpotlight(2);
    results.spotlight.push(spot);
    console.log(
      `run ${run + 1} spotlight: frame median ${ms(median(spot.frame))} max ${ms(max(spot.frame))}; script median ${ms(median(spot.script))} max ${ms(max(spot.script))} (${spot.frame.length} keys); floor, arrow keys: frame median ${ms(median(spot.floor))} load ${load()}`,
    );
  }
  if (wanted("detail")) {
    const detail = await measureDetail(2);
    results.name.push(detail.name);
    results.preview.push(detail.preview);
    for (const key of ["small", "mid", "large"]) {
      const t = detail.name[key];
      console.log(
        `run ${run + 1} name field, ${key} body (${BODY_SIZES[key]} B): frame median ${ms(median(t.frame))} max ${ms(max(t.frame))}; script median ${ms(median(t.script))}`,
      );
    }
    console.log(
      `run ${run + 1} preview of ${BODY_SIZES.huge} B: top shown in ${ms(detail.preview.topMs)}, whole in ${ms(detail.preview.shownMs)}, longest task ${ms(detail.preview.longestTaskMs)} (floor, idle page: ${ms(detail.preview.idleLongestMs)}) load ${load()}`,
    );
  }
}

console.log("\nmedians over the runs:");
if (results.rows.length > 0) {
  const rowsMs = median(results.rows.map((r) => r.rowsMs));
  const rowsFloor = median(results.rows.map((r) => r.floorMs));
  console.log(`start to first rows, 10k skills: ${ms(rowsMs)} (${(rowsMs / rowsFloor).toFixed(2)} × the page-loaded floor of ${ms(rowsFloor)})`);
}
if (results.spotlight.length > 0) {
  const all = (pick) => results.spotlight.flatMap(pick);
  const frame = median(all((s) => s.frame));
  const floor = median(all((s) => s.floor));
  console.log(
    `spotlight keystroke to frame, 5k skills: median ${ms(frame)}, max ${ms(max(all((s) => s.frame)))} (${(frame / floor).toFixed(2)} × the arrow-key floor of ${ms(floor)}); script median ${ms(median(all((s) => s.script)))}, max ${ms(max(all((s) => s.script)))}`,
  );
}
if (results.name.length > 0) {
  const nameFrames = (key) => results.name.flatMap((n) => n[key].frame);
  const nameScripts = (key) => results.name.flatMap((n) => n[key].script);
  const floorName = median(nameFrames("small"));
  for (const key of ["mid", "large"]) {
    const m = median(nameFrames(key));
    console.log(
      `name field keystroke, Preview of ${BODY_SIZES[key]} B: median ${ms(m)}, max ${ms(max(nameFrames(key)))} (${(m / floorName).toFixed(2)} × the 1 KB floor of ${ms(floorName)}); script median ${ms(median(nameScripts(key)))}, max ${ms(max(nameScripts(key)))}`,
    );
  }
  console.log(
    `Preview of ${BODY_SIZES.huge} B: top shown in ${ms(median(results.preview.map((p) => p.topMs)))}, whole in ${ms(median(results.preview.map((p) => p.shownMs)))}, longest task ${ms(max(results.preview.map((p) => p.longestTaskMs)))} (idle floor ${ms(max(results.preview.map((p) => p.idleLongestMs)))})`,
  );
}
console.log(`load average at end: ${load()}`);

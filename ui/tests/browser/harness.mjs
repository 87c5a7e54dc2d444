// Shared harness for the page's browser tests: serves the built page on
// loopback (with the history fallback that real paths such as /skills/... need)
// and drives Debian's Chromium through playwright-core with a fresh profile.
//
//   const h = await startHarness();           // before()
//   const page = await h.open("/", { storage: { "corvantis.lang": "pt-BR" } });
//   await h.close();                          // after()

import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { readFile, stat } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, extname, join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const UI_DIR = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const DIST_DIR = resolve(process.env.CORVANTIS_UI_DIST ?? join(UI_DIR, "dist"));
export const SCREENSHOT_DIR = join(UI_DIR, "test-results");
const CHROMIUM = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";

const MEDIA_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".woff2": "font/woff2",
};

/** Builds the page when no build exists yet. */
export function ensureBuilt() {
  if (!existsSync(join(DIST_DIR, "index.html"))) {
    execFileSync("npm", ["run", "build"], { cwd: UI_DIR, stdio: "inherit" });
  }
}

/** Serves `root` on 127.0.0.1; any path that is no file (outside assets/) gets index.html. */
export async function startStaticServer(root = DIST_DIR) {
  const index = join(root, "index.html");
  const server = createServer(async (req, res) => {
    let file = index;
    const url = new URL(req.url ?? "/", "http://localhost");
    let rel = url.pathname;
    try {
      rel = decodeURIComponent(rel);
    } catch {
      // A malformed escape: only the page's router can judge such a path.
    }
    const candidate = resolve(root, "." + rel);
    const inside = candidate.startsWith(root + sep);
    const info = inside ? await stat(candidate).catch(() => null) : null;
    if (info?.isFile()) {
      file = candidate;
    } else if (url.pathname.startsWith("/assets/")) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "content-type": MEDIA_TYPES[extname(file)] ?? "application/octet-stream" });
    res.end(await readFile(file));
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((ok) => server.close(ok)) };
}

/** Launches headless Chromium with a fresh profile. */
export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), "corvantis-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1440, height: 900 },
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--no-first-run",
      "--disable-dev-shm-usage",
    ],
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * Starts the server and the browser. `open(path, options)` gives a new page
 * with `storage` put into localStorage and `initScript` run before the page's
 * own scripts; page errors are collected in `page.errors`.
 */
export async function startHarness() {
  ensureBuilt();
  const server = await startStaticServer();
  const browser = await launchBrowser();
  return {
    url: server.url,
    context: browser.context,
    async open(path = "/", { storage = {}, initScript, initArg, reducedMotion = "no-preference", viewport } = {}) {
      const page = await browser.context.newPage();
      page.errors = [];
      page.on("pageerror", (e) => page.errors.push(e.message));
      if (viewport) await page.setViewportSize(viewport);
      await page.emulateMedia({ reducedMotion });
      await page.addInitScript((entries) => {
        localStorage.clear();
        for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
      }, storage);
      if (initScript) await page.addInitScript(initScript, initArg);
      await page.goto(server.url + path);
      return page;
    },
    async screenshot(page, name) {
      const file = join(SCREENSHOT_DIR, `${name}.png`);
      await page.screenshot({ path: file });
      return file;
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

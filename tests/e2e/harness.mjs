// Starts the real program through WebKitWebDriver with a throw-away home
// folder and gives each test a WebDriver session on its window.
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, rmSync } from "node:fs";
import { createServer, connect } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { remote } from "webdriverio";

const here = dirname(fileURLToPath(import.meta.url));
const SESSION_TIMEOUT_MS = 30_000;

export const skillText = (name, description) =>
  `---\nname: ${name}\ndescription: ${description}\n---\n\n# ${name}\n`;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, deadline) {
  while (Date.now() < deadline) {
    const open = await new Promise((resolve) => {
      const socket = connect(port, "127.0.0.1", () => { socket.end(); resolve(true); });
      socket.on("error", () => resolve(false));
    });
    if (open) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`WebKitWebDriver did not listen on port ${port}`);
}

export async function waitFor(check, what, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/**
 * Starts the program. `files` maps paths relative to the temporary home to
 * their contents; `home` reuses a home folder of an earlier start, which the
 * caller then removes. Returns { browser, home, ipc, status, close }.
 */
export async function startApp({ files = {}, home: reuse } = {}) {
  const binary = process.env.CORVANTIS_BIN;
  if (!binary) throw new Error("CORVANTIS_BIN must name the program built with CORVANTIS_AUTOMATION=ON");
  const home = reuse ?? mkdtempSync(join(tmpdir(), "corvantis-e2e-"));
  const state = mkdtempSync(join(home, ".e2e-state-"));
  // The desktop's default application for every URL and folder is a stand-in
  // that records what it was asked to open: no browser or file manager runs.
  const opened = join(state, "opened");
  const recorder = join(state, "recorder.sh");
  writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
  const handlerTypes = ["http", "https", "mailto", "tel"]
    .map((scheme) => `x-scheme-handler/${scheme}`)
    .concat("inode/directory", "text/plain", "text/markdown");
  files = {
    ".local/share/applications/corvantis-e2e-opener.desktop":
      `[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\nExec=${recorder} %u\nMimeType=${handlerTypes.join(";")};\n`,
    ".config/mimeapps.list":
      `[Default Applications]\n${handlerTypes.map((t) => `${t}=corvantis-e2e-opener.desktop`).join("\n")}\n`,
    ...files,
  };
  for (const [rel, content] of Object.entries(files)) {
    mkdirSync(dirname(join(home, rel)), { recursive: true });
    writeFileSync(join(home, rel), content);
  }
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_DATA_HOME: join(home, ".local/share"),
    CORVANTIS_BIN: binary,
    CORVANTIS_E2E_STATE: state,
    NO_AT_BRIDGE: "1",
    MESA_SHADER_CACHE_DISABLE: "true",
  };
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "ignore", "inherit"] });
  let browser;
  try {
    await waitForPort(port, Date.now() + 10_000);
    let timer;
    browser = await Promise.race([
      remote({
        hostname: "127.0.0.1",
        port,
        path: "/",
        logLevel: "silent",
        connectionRetryCount: 0,
        connectionRetryTimeout: SESSION_TIMEOUT_MS,
        capabilities: {
          "wdio:enforceWebDriverClassic": true,
          "webkitgtk:browserOptions": { binary: join(here, "app-wrapper.sh"), args: ["--automation"] },
        },
      }),
      new Promise((_, reject) => {
        const deadline = Date.now() + SESSION_TIMEOUT_MS;
        const check = () => {
          const ended = join(state, "status");
          if (existsSync(ended)) reject(new Error(`the program ended with status ${readFileSync(ended, "utf8").trim()}`));
          else if (Date.now() > deadline) reject(new Error("WebDriver session not created in time"));
          else timer = setTimeout(check, 100);
        };
        check();
      }),
    ]).finally(() => clearTimeout(timer));
    await waitFor(
      () => browser.execute(() => document.readyState === "complete" && !!window.__CORVANTIS_IPC__),
      "the page and its bridge",
    );
  } catch (e) {
    driver.kill("SIGKILL");
    if (!reuse) rmSync(home, { recursive: true, force: true });
    throw e;
  }

  /** Calls one command through the injected object: { ok, value } or { ok: false, rejection }. */
  const ipc = (cmd, args) =>
    browser.executeAsync(
      (cmd, args, done) => {
        window.__CORVANTIS_IPC__.invoke(cmd, args).then(
          (value) => done({ ok: true, value }),
          (error) => done({ ok: false, rejection: error instanceof Error ? `Error: ${error.message}` : error }),
        );
      },
      cmd,
      args,
    );

  /** The program's exit status once it has ended, else null. */
  const status = () => {
    const file = join(state, "status");
    return existsSync(file) ? Number(readFileSync(file, "utf8").trim()) : null;
  };

  // Ends the program the way a user does, so that it and its web processes
  // are gone before the home folder is removed.
  let closed = false;
  const close = async () => {
    if (closed) return;
    closed = true;
    if (status() === null) {
      await browser
        .execute(() => { setTimeout(() => window.__CORVANTIS_IPC__.invoke("shell:window.close"), 50); })
        .catch(() => {});
      await waitFor(() => status() !== null, "the program to end", 5_000).catch(() => {});
    }
    await browser.deleteSession().catch(() => {});
    driver.kill("SIGTERM");
    await new Promise((r) => (driver.exitCode !== null || driver.signalCode !== null ? r() : driver.once("exit", r)));
    // The program and its web processes may still be writing caches.
    await waitFor(() => status() !== null, "the program to end", 5_000).catch(() => {});
    if (!reuse) rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  };

  /** What the desktop was asked to open, in order. */
  const openedUris = () => (existsSync(opened) ? readFileSync(opened, "utf8").split("\n").filter(Boolean) : []);

  return { browser, home, ipc, status, close, openedUris, startedAt: () => Number(readFileSync(join(state, "started"), "utf8")) };
}

// The built page alone in Chromium: demo mode, language, routes, the frame's
// look, and the shell path against a stand-in of the injected object.

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startHarness } from "./harness.mjs";

let h;
before(async () => {
  h = await startHarness();
});
after(async () => {
  await h?.close();
});

// Runs before the page's scripts: a stand-in for the shell's injected object.
function fakeShell({ skills, refuse = [], delay = {} }) {
  const calls = [];
  const listeners = {};
  const answers = {
    scan_skills: skills,
    get_custom_folders: [],
    diagnose_inventory: { total_skills: skills.length, total_bytes: 0, issues: [], orphans: [] },
    list_destinations: [],
    watch_skills: null,
  };
  window.__fake = {
    calls,
    emit: (event, payload) => (listeners[event] ?? []).forEach((fn) => fn(payload)),
  };
  window.__CORVANTIS_IPC__ = Object.freeze({
    invoke(cmd, args) {
      calls.push(cmd);
      const answer = refuse.includes(cmd)
        ? Promise.reject("sem acesso")
        : cmd in answers
          ? Promise.resolve(answers[cmd])
          : Promise.reject(`Command ${cmd} not found`);
      const wait = delay[cmd] ?? 0;
      return wait === 0 ? answer : new Promise((ok) => setTimeout(ok, wait)).then(() => answer);
    },
    listen(event, fn) {
      (listeners[event] ??= []).push(fn);
      return Promise.resolve(() => {});
    },
  });
}

const skillPath = (id) => "/skills/" + encodeURIComponent(id);

describe("the page in demo mode", () => {
  it("mounts the frame and opens a sample skill from its route", async () => {
    const page = await h.open(skillPath("demo:web-research"));
    await page.getByTestId("skill-detail").getByText("web-research", { exact: true }).first().waitFor();
    assert.equal(await page.title(), "Corvantis");
    assert.equal(await page.locator(".app-window > .liquid-pool").count(), 1);
    assert.equal(await page.locator(".app-window main[data-drag-region]").count(), 1);
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains("dark")), true);
    assert.deepEqual(page.errors, []);
    await h.screenshot(page, "frame-demo");
    await page.close();
  });

  it("clips the frame so focusing a low row cannot scroll the whole window", async () => {
    const page = await h.open("/");
    await page.locator(".app-window").waitFor();
    const scrolled = await page.evaluate(() => {
      const frame = document.querySelector(".app-window");
      frame.scrollTop = 120;
      frame.scrollLeft = 120;
      return [frame.scrollTop, frame.scrollLeft];
    });
    assert.deepEqual(scrolled, [0, 0]);
    await page.close();
  });

  for (const [stored, lang] of [
    [undefined, "en"],
    ["pt-BR", "pt-BR"],
    ["en", "en"],
    ["pt", "en"],
  ]) {
    it(`sets lang ${lang} on the root element for a stored ${stored ?? "nothing"}`, async () => {
      const storage = stored === undefined ? {} : { "corvantis.lang": stored };
      const page = await h.open("/", { storage });
      await page.locator(".app-window").waitFor();
      assert.equal(await page.evaluate(() => document.documentElement.lang), lang);
      await page.close();
    });
  }

  it("shows nothing at all on a path outside the route table", async () => {
    const page = await h.open("/nowhere");
    await page.waitForLoadState("load");
    await page.waitForTimeout(200);
    assert.equal(await page.evaluate(() => document.getElementById("root").innerHTML), "");
    await page.close();
  });

  it("sets the type and the page base", async () => {
    const page = await h.open("/");
    await page.locator(".app-window").waitFor();
    await page.evaluate(() => document.fonts.ready);
    const look = await page.evaluate(() => {
      const body = getComputedStyle(document.body);
      return {
        size: body.fontSize,
        lineHeight: body.lineHeight,
        family: body.fontFamily,
        overflow: body.overflow,
        userSelect: body.userSelect,
        background: body.backgroundColor,
        geist: document.fonts.check("13px 'Geist Variable'"),
        mono: document.fonts.check("13px 'Geist Mono Variable'"),
      };
    });
    assert.equal(look.size, "13px");
    assert.equal(look.lineHeight, "18.85px");
    assert.match(look.family, /^"Geist Variable"/);
    assert.equal(look.overflow, "hidden");
    assert.equal(look.userSelect, "none");
    assert.equal(look.background, "rgb(10, 10, 14)");
    assert.equal(look.geist, true);
    await page.close();
  });

  it("drifts the background, and stills it when reduced motion is asked for", async () => {
    const drift = async (reducedMotion) => {
      const page = await h.open("/", { reducedMotion });
      await page.locator(".liquid-pool").waitFor({ state: "attached" });
      const style = await page.evaluate(() => {
        const s = getComputedStyle(document.querySelector(".liquid-pool"));
        return { name: s.animationName, duration: s.animationDuration, iterations: s.animationIterationCount };
      });
      await page.close();
      return style;
    };
    assert.deepEqual(await drift("no-preference"), { name: "liquid-drift", duration: "26s", iterations: "infinite" });
    const still = await drift("reduce");
    assert.equal(still.iterations, "1");
    assert.ok(parseFloat(still.duration) < 0.001, still.duration);
  });
});

describe("narrow windows", () => {
  // The spotlight's classes, measured on stand-in elements at three widths.
  for (const [width, expected] of [
    [1440, { top: "126px", side: "0px", boxWidth: "620px", maxHeight: "540px", radius: "22px", align: "flex-start" }],
    [800, { top: "72px", side: "12px", boxWidth: "620px", maxHeight: "684px", radius: "22px", align: "flex-start" }],
    [600, { top: "12px", side: "12px", boxWidth: "576px", maxHeight: "684px", radius: "16px", align: "flex-start" }],
  ]) {
    it(`lays the spotlight out for a ${width} px window`, async () => {
      const page = await h.open("/", { viewport: { width, height: 900 } });
      await page.locator(".app-window").waitFor();
      const got = await page.evaluate(() => {
        const overlay = document.createElement("div");
        overlay.className = "spotlight-overlay";
        const box = document.createElement("div");
        box.className = "spotlight-box";
        box.style.height = "2000px";
        overlay.append(box);
        document.body.append(overlay);
        const o = getComputedStyle(overlay);
        const b = getComputedStyle(box);
        return {
          top: o.paddingTop,
          side: o.paddingLeft,
          boxWidth: `${box.getBoundingClientRect().width}px`,
          maxHeight: b.maxHeight,
          radius: b.borderTopLeftRadius,
          align: o.alignItems,
        };
      });
      assert.deepEqual(got, expected);
      await page.close();
    });
  }
});

describe("the page inside a shell", () => {
  const id = "/home/u/.agents/skills/50%-off/SKILL.md";
  const skills = [{ id, name: "half-price", description: "d", version: "", tools: ["Global"], path: id, mtime_ms: 1, size_bytes: 10, content: "" }];

  it("loads through the commands, watches, and rescans after a change", async () => {
    const page = await h.open(skillPath(id), { initScript: fakeShell, initArg: { skills } });
    await page.getByTestId("skill-detail").getByText("half-price", { exact: true }).first().waitFor();
    await page.waitForFunction(() => window.__fake.calls.includes("watch_skills"));
    const first = await page.evaluate(() => [...window.__fake.calls]);
    assert.deepEqual(first.slice(0, 4).sort(), ["diagnose_inventory", "get_custom_folders", "list_destinations", "scan_skills"]);
    await page.waitForTimeout(50);
    await page.evaluate(() => window.__fake.emit("skills-changed", null));
    await page.waitForFunction(() => window.__fake.calls.filter((c) => c === "scan_skills").length === 2);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it("reports a failed diagnosis in the toast, over the screens and clear of the pointer", async () => {
    const page = await h.open("/", { initScript: fakeShell, initArg: { skills, refuse: ["diagnose_inventory"] } });
    const toast = page.getByText("Erro no diagnóstico: sem acesso");
    await toast.waitFor();
    await page.waitForTimeout(300);
    const look = await toast.evaluate((el) => {
      const own = getComputedStyle(el);
      const frame = getComputedStyle(el.parentElement);
      const box = el.getBoundingClientRect();
      return {
        role: el.getAttribute("role"),
        position: frame.position,
        zIndex: frame.zIndex,
        pointer: own.pointerEvents,
        gapBelow: innerHeight - box.bottom,
        centred: Math.abs(box.left + box.width / 2 - innerWidth / 2) < 1,
        size: own.fontSize,
      };
    });
    assert.deepEqual(look, { role: "status", position: "fixed", zIndex: "90", pointer: "none", gapBelow: 24, centred: true, size: "12px" });
    await h.screenshot(page, "toast");
    await page.close();
  });

  it("replaces one toast by the next in the same centred place, never two at once", async () => {
    const page = await h.open("/", {
      initScript: fakeShell,
      initArg: { skills, refuse: ["diagnose_inventory", "list_destinations"], delay: { list_destinations: 600 } },
    });
    await page.getByText("Erro no diagnóstico: sem acesso").waitFor();
    // Count the toasts on every frame while the first gives way to the second.
    await page.evaluate(() => {
      window.__toasts = [];
      const sample = () => {
        const shown = [...document.querySelectorAll("[role=status]")].filter((el) => el.id !== "live-region");
        window.__toasts.push(shown.length);
        if (window.__toasts.length < 120) requestAnimationFrame(sample);
      };
      sample();
    });
    const second = page.getByText("Erro ao listar destinos: sem acesso");
    await second.waitFor();
    // Read the place before the frame count: on a loaded machine 120 frames can
    // outlast the toast itself.
    const centred = await second.evaluate((el) => {
      const box = el.getBoundingClientRect();
      return Math.abs(box.left + box.width / 2 - innerWidth / 2) < 1;
    });
    assert.equal(centred, true);
    await page.waitForFunction(() => window.__toasts.length >= 120);
    assert.ok(Math.max(...(await page.evaluate(() => window.__toasts))) <= 1);
    await page.close();
  });
});

// The sidebar, the spotlight and the skill list in Chromium: demo mode for the
// main road, and a stand-in shell for skills whose ids hold "/" and "%".

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startHarness } from "./harness.mjs";
import { standInShell } from "./stand-in-shell.mjs";

let h;
before(async () => {
  h = await startHarness();
});
after(async () => {
  await h?.close();
});

const countLine = (page) => page.locator("[data-testid=skill-list] footer");
const activeRow = (page) => page.locator(".skill-row[aria-current=page]");

describe("sidebar, spotlight and list in demo mode", () => {
  it("opens the spotlight with Ctrl+K, narrows the list while typing and opens a skill with Enter", async () => {
    const page = await h.open("/");
    await countLine(page).getByText("22 of 22 skills · demo").waitFor();
    await page.waitForTimeout(700);
    await h.screenshot(page, "sidebar-expanded-list");

    await page.keyboard.press("Control+k");
    const input = page.getByRole("combobox");
    await input.waitFor();
    await page.waitForFunction(() => document.activeElement?.getAttribute("role") === "combobox");
    await page.keyboard.type("sql");
    await countLine(page).getByText("2 of 22 skills · demo", { exact: true }).waitFor();
    assert.equal(await page.getByRole("option").count(), 2);
    assert.equal(await page.locator("[data-testid=skill-list] h2").textContent(), "All Skills · “sql”");
    await page.waitForTimeout(400);
    await h.screenshot(page, "spotlight-open");
    // The list behind the box is blurred, as every glass surface is.
    const blurs = await page.evaluate(() =>
      [".sidebar", ".glass-panel", ".spotlight-overlay", ".spotlight-box"].map(
        (sel) => `${sel} ${getComputedStyle(document.querySelector(sel)).backdropFilter}`,
      ),
    );
    for (const blur of blurs) assert.match(blur, / blur\(/);

    await page.keyboard.press("ArrowDown");
    const second = await page.getByRole("option").nth(1).locator("span span").first().textContent();
    await page.keyboard.press("Enter");
    await page.getByRole("dialog").waitFor({ state: "detached" });
    assert.equal(new URL(page.url()).pathname, "/skills/" + encodeURIComponent(`demo:${second}`));
    await page.getByTestId("skill-detail").getByRole("heading", { name: second }).first().waitFor();
    assert.match(await activeRow(page).textContent(), new RegExp(`^${second}`));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it("starts collapsed, 72 px wide, when the stored flag says so", async () => {
    const page = await h.open("/", { storage: { "sb.sidebarCollapsed": "1" } });
    await page.getByRole("button", { name: "Expand sidebar" }).waitFor();
    const column = page.getByRole("complementary", { name: "Corvantis" });
    assert.equal(await column.evaluate((el) => el.getBoundingClientRect().width), 72);
    await page.waitForTimeout(600);
    await h.screenshot(page, "sidebar-collapsed");
    await page.getByRole("button", { name: "Expand sidebar" }).click();
    assert.equal(await page.evaluate(() => localStorage.getItem("sb.sidebarCollapsed")), "0");
    await page.close();
  });
});

describe("a long list", () => {
  const many = Array.from({ length: 200 }, (_, i) => {
    const path = `/home/u/.agents/skills/s${String(i).padStart(3, "0")}/SKILL.md`;
    return { id: path, name: `s${String(i).padStart(3, "0")}`, description: `skill ${i}`, version: "", tools: ["Global"], path, mtime_ms: 0, size_bytes: 100, content: "" };
  });

  it("mounts its rows as the user scrolls down to them, and opens the last", async () => {
    const page = await h.open("/", { initScript: standInShell, initArg: many });
    await countLine(page).getByText("200 of 200 skills").waitFor();
    const mounted = () => page.locator(".skill-row").count();
    assert.ok((await mounted()) < 200, "not every row is mounted at first");
    const body = page.locator("[data-testid=skill-list] .overflow-y-auto");
    for (let i = 0; i < 20 && (await mounted()) < 200; i++) {
      await body.hover();
      await page.mouse.wheel(0, 4000);
      await page.waitForTimeout(100);
    }
    assert.equal(await mounted(), 200);
    await page.locator(".skill-row", { hasText: "s199" }).click();
    assert.match(await activeRow(page).textContent(), /^s199/);
    await page.close();
  });
});

describe("skill ids in the route", () => {
  const odd = "/home/u/.agents/skills/50%-off/a%20b/SKILL.md";
  const skills = [
    { id: "/home/u/.agents/skills/plain/SKILL.md", name: "plain", description: "", version: "", tools: ["Global"], path: "/home/u/.agents/skills/plain/SKILL.md", mtime_ms: 0, size_bytes: 100, content: "" },
    { id: odd, name: "odd", description: "Percent signs", version: "", tools: ["Claude Code"], path: odd, mtime_ms: 0, size_bytes: 100, content: "" },
  ];

  it("round-trips an id with slashes and percent signs and marks its row", async () => {
    const page = await h.open("/", { initScript: standInShell, initArg: skills });
    await page.locator(".skill-row", { hasText: "odd" }).click();
    const encoded = "/skills/" + encodeURIComponent(odd);
    assert.equal(new URL(page.url()).pathname, encoded);
    assert.match(await activeRow(page).textContent(), /^odd/);

    await page.reload();
    await page.locator(".skill-row", { hasText: "odd" }).waitFor();
    assert.equal(new URL(page.url()).pathname, encoded);
    assert.match(await activeRow(page).textContent(), /^odd/);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe("a narrow column", () => {
  const root = (tool) => `/home/u/.${tool}/skills`;
  const copy = (tool, label) => {
    const path = `${root(tool)}/pdf/SKILL.md`;
    return { id: path, name: "pdf", description: "PDF", version: "", tools: [label], path, mtime_ms: 0, size_bytes: 100, content: "" };
  };
  const skills = [copy("claude", "Claude Code"), copy("agents", "Global"), copy("codex", "Codex"), copy("cursor", "Cursor")];

  it("keeps a row's name beside many badges, and the Portuguese sort choices, inside the column", async () => {
    const page = await h.open("/", { initScript: standInShell, initArg: skills, storage: { "corvantis.lang": "pt-BR" } });
    await countLine(page).getByText("1 de 4 skills").waitFor();
    const box = (locator) => locator.evaluate((el) => el.getBoundingClientRect().toJSON());
    const column = await box(page.getByTestId("skill-list"));
    const inside = (r) => r.left >= column.left && r.right <= column.right;
    const sort = await box(page.getByLabel("Ordenação"));
    assert.ok(inside(sort), `sort choices ${sort.left}..${sort.right} within ${column.left}..${column.right}`);
    const row = page.locator(".skill-row").first();
    const name = row.getByText("pdf", { exact: true });
    assert.ok((await name.evaluate((el) => el.scrollWidth <= el.clientWidth && el.clientWidth > 0)), "the name is shown whole");
    for (const pill of [...(await row.locator("[data-tool]").all()), row.getByText("instalada em 4 lugares")]) {
      assert.ok(inside(await box(pill)), `${await pill.textContent()} lies within the column`);
    }
    await page.close();
  });
});

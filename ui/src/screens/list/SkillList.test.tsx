import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useAppStore, type UiSkill } from "../../store";
import { renderWithRoute } from "./renderWithRoute";
import { filterSkills, mergeCopies, sortRows } from "./listRows";
import { makeSkill } from "./skillFixture";
import { REQUEST_NAVIGATION_EVENT, SkillList } from "./SkillList";

const initial = useAppStore.getState();

function setup(skills: UiSkill[], path = "/", state: Partial<typeof initial> = {}) {
  useAppStore.setState({ ...initial, skills, loading: false, ...state }, true);
  const user = userEvent.setup();
  renderWithRoute(<SkillList />, path);
  return user;
}

const rowNames = () =>
  screen.queryAllByRole("button").filter((b) => b.classList.contains("skill-row")).map((b) => b.querySelector("span")!.textContent);

beforeEach(() => localStorage.clear());

describe("SkillList", () => {
  it("counts merged rows against every skill of the store", () => {
    const copies = ["/a", "/b", "/c"].map((root, i) =>
      makeSkill({ name: i === 1 ? "PDF" : "pdf", path: `${root}/pdf/SKILL.md`, tools: i === 2 ? ["claude"] : ["global"] }),
    );
    setup(copies);
    expect(screen.getByText("1 of 3 skills")).toBeInTheDocument();
    const pill = screen.getByText("installed in 3 locations");
    expect(pill).toHaveAttribute("title", "/a/pdf/SKILL.md\n/b/pdf/SKILL.md\n/c/pdf/SKILL.md");
    const row = screen.getByRole("button", { name: /pdf/ });
    expect(within(row).getAllByTitle(/Global|Claude Code/).map((b) => b.title)).toEqual(["Global", "Claude Code"]);
  });

  it("narrows, titles and re-sorts from the store's fields", async () => {
    const user = setup([
      makeSkill({ name: "beta", sizeBytes: 100, tools: ["claude"] }),
      makeSkill({ name: "alpha", sizeBytes: 900, tools: ["claude"] }),
      makeSkill({ name: "pdf-tool", sizeBytes: 500, tools: ["global"] }),
    ]);
    expect(rowNames()).toEqual(["alpha", "beta", "pdf-tool"]);
    await user.click(screen.getByRole("button", { name: "Tokens" }));
    expect(screen.getByRole("button", { name: "Tokens" })).toHaveAttribute("aria-pressed", "true");
    expect(rowNames()).toEqual(["alpha", "pdf-tool", "beta"]);
    act(() => useAppStore.setState({ toolFilter: "claude", query: "  a " }));
    expect(screen.getByRole("heading")).toHaveTextContent("Claude Code · “a”");
    expect(rowNames()).toEqual(["alpha", "beta"]);
  });

  it("opens a row by route unless another screen refuses, and marks the open row", async () => {
    const odd = makeSkill({ name: "odd", path: "/s/50%-off/a%20b/SKILL.md" });
    const user = setup([makeSkill({ name: "plain" }), odd]);
    const refuse = (e: Event) => e.preventDefault();
    window.addEventListener(REQUEST_NAVIGATION_EVENT, refuse);
    await user.click(screen.getByRole("button", { name: /odd/ }));
    expect(screen.getByTestId("path")).toHaveTextContent(/^\/$/);
    window.removeEventListener(REQUEST_NAVIGATION_EVENT, refuse);

    const seen: unknown[] = [];
    const record = (e: Event) => seen.push((e as CustomEvent).detail);
    window.addEventListener(REQUEST_NAVIGATION_EVENT, record);
    await user.click(screen.getByRole("button", { name: /odd/ }));
    window.removeEventListener(REQUEST_NAVIGATION_EVENT, record);
    expect(seen).toEqual([{ id: odd.id }]);
    expect(screen.getByTestId("path").textContent).toBe(`/skills/${encodeURIComponent(odd.id)}`);
    expect(screen.getByRole("button", { name: /odd/ })).toHaveAttribute("aria-current", "page");
    expect(screen.getByRole("button", { name: /plain/ })).not.toHaveAttribute("aria-current");
  });

  it("staggers the entrance of the first rows and starts the rest 260 ms late", () => {
    setup(Array.from({ length: 17 }, (_, i) => makeSkill({ name: `s${String(i).padStart(2, "0")}` })));
    const delays = [...document.querySelectorAll<HTMLElement>(".anim-fade-up")].map((el) => el.style.animationDelay);
    expect(delays.slice(0, 2)).toEqual(["0ms", "18ms"]);
    expect(delays.slice(14)).toEqual(["252ms", "260ms", "260ms"]);
  });

  it.each([
    [true, false, "Scanning disk…"],
    [false, true, "This is the demo dataset"],
    [false, false, "Skills are searched in ~/.agents/skills"],
  ])("with loading %s and demo %s and no rows shows %j", async (loading, demo, text) => {
    const scan = vi.fn(async () => undefined);
    const user = setup([], "/", { loading, demo, scan });
    expect(screen.getByText(new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}`))).toBeInTheDocument();
    if (!loading) {
      await user.click(screen.getByRole("button", { name: "Rescan" }));
      expect(scan).toHaveBeenCalledOnce();
    }
  });

  it("follows queries typed in quick succession with the rows that a fresh derivation gives", () => {
    const words = ["data", "pipe", "café", "ação", "review", "sql"];
    const skills = Array.from({ length: 60 }, (_, i) =>
      makeSkill({
        name: `${words[i % 6]}-${words[(i * 5 + 1) % 6]}-${i % 50 === 7 ? 6 : i}`,
        description: `Works on ${words[(i * 7) % 6]} ${i}`,
        path: `/r${i % 3}/s${i}/SKILL.md`,
        tools: i % 2 === 0 ? ["global"] : ["claude"],
        sizeBytes: 100 + ((i * 37) % 900),
      }),
    );
    setup(skills);
    const expected = () => {
      const s = useAppStore.getState();
      return sortRows(mergeCopies(filterSkills(s.skills, s)), s.sortBy, s.tokenOverrides).map((r) => r.name);
    };
    for (const sortBy of ["name", "tokens"] as const) {
      act(() => useAppStore.getState().setSortBy(sortBy));
      for (const typed of ["d", "da", "data", "data p", "data pi", "acao", "cafe re", ""]) {
        act(() => {
          // Keystrokes that arrive before the list has drawn the previous one.
          for (let n = 1; n <= typed.length; n++) useAppStore.getState().setQuery(typed.slice(0, n));
          if (typed === "") useAppStore.getState().setQuery("");
        });
        expect(rowNames()).toEqual(expected());
        expect(screen.getByText(`${expected().length} of 60 skills`)).toBeInTheDocument();
      }
    }
  });
});

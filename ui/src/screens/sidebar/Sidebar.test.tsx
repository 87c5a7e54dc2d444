import { act, fireEvent, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useAppStore, type ToolId } from "../../store";
import { installFakeShell, type FakeShell } from "../../lib/fakeShell";
import { makeSkill } from "../list/skillFixture";
import { renderWithRoute } from "../list/renderWithRoute";
import { COLLAPSED_KEY, WIDTH_KEY } from "./folders";
import { Sidebar } from "./Sidebar";

const initial = useAppStore.getState();
let shell: FakeShell | undefined;

function skillsWith(tools: ToolId[], n: number) {
  return Array.from({ length: n }, (_, i) => makeSkill({ name: `${tools.join("+")}-${i}`, tools }));
}

function setup(state: Partial<typeof initial> = {}, path = "/") {
  useAppStore.setState({ ...initial, loading: false, ...state }, true);
  const user = userEvent.setup();
  renderWithRoute(<Sidebar />, path);
  return user;
}

const toolEntries = () =>
  screen.getAllByRole("button").filter((b) => ["Global", "Codex", "Cursor", "Claude Code"].includes(b.title));

beforeEach(() => localStorage.clear());
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
});

describe("Sidebar", () => {
  it("lists tools by count, ties in the sidebar's order, and counts every copy", () => {
    setup({ skills: [...skillsWith(["cursor"], 3), ...skillsWith(["codex"], 3), ...skillsWith(["global"], 3)] });
    expect(toolEntries().map((b) => b.title)).toEqual(["Global", "Codex", "Cursor"]);
    expect(within(screen.getByTitle("All Skills")).getByText("9")).toBeInTheDocument();
    expect(screen.getByText("9 skills on disk")).toBeInTheDocument();
  });

  it("filters by a tool and shows all skills, query cleared, when the active tool is pressed again", async () => {
    const user = setup({ skills: skillsWith(["claude"], 2), query: "pdf" }, "/discover");
    await user.click(screen.getByTitle("Claude Code"));
    expect(useAppStore.getState()).toMatchObject({ toolFilter: "claude", query: "pdf" });
    expect(screen.getByTestId("path")).toHaveTextContent(/^\/$/);
    expect(screen.getByTitle("Claude Code")).toHaveAttribute("aria-current", "page");
    await user.click(screen.getByTitle("Claude Code"));
    expect(useAppStore.getState()).toMatchObject({ toolFilter: "all", query: "" });
  });

  it("labels custom folders by name, last segment or path, and filters by one", async () => {
    const user = setup({
      customFolders: [
        { path: "/home/u/work/", name: null },
        { path: "/", name: null },
        { path: "/x/y", name: "  Mine " },
      ],
    });
    expect(screen.getByTitle("/home/u/work/")).toHaveTextContent("work");
    expect(screen.getByTitle("/")).toHaveTextContent("/");
    expect(screen.getByTitle("/x/y")).toHaveTextContent("Mine");
    await user.click(screen.getByTitle("/home/u/work/"));
    expect(useAppStore.getState().folderFilter).toBe("/home/u/work/");

    await user.click(screen.getByRole("button", { name: "Minimize sidebar" }));
    expect(localStorage.getItem(COLLAPSED_KEY)).toBe("1");
    expect(screen.getByRole("button", { name: "work" })).toHaveTextContent("W");
    expect(screen.getByRole("button", { name: "/" })).toHaveTextContent("/");
    await user.click(screen.getByRole("button", { name: "Expand sidebar" }));
    expect(localStorage.getItem(COLLAPSED_KEY)).toBe("0");
  });

  it("names a picked folder: Escape adds nothing, Enter with an empty name adds it unnamed", async () => {
    shell = installFakeShell({ "shell:dialog.open": () => "/home/u/proj" });
    const addCustomFolder = vi.fn(async () => undefined);
    const user = setup({ addCustomFolder });
    await user.click(screen.getByRole("button", { name: "Add folder" }));
    const name = await screen.findByPlaceholderText("Name (blank = auto: repo/project)");
    expect(name).toHaveFocus();
    await user.type(name, "x{Escape}");
    expect(addCustomFolder).not.toHaveBeenCalled();
    expect(screen.queryByPlaceholderText("Name (blank = auto: repo/project)")).toBeNull();

    await user.click(screen.getByRole("button", { name: "Add folder" }));
    await user.type(await screen.findByPlaceholderText("Name (blank = auto: repo/project)"), "{Enter}");
    expect(addCustomFolder).toHaveBeenCalledWith("/home/u/proj", "");
  });

  it("renames a folder starting from its label", async () => {
    shell = installFakeShell({});
    const renameCustomFolder = vi.fn(async () => undefined);
    const user = setup({ renameCustomFolder, customFolders: [{ path: "/r/repo", name: null }] });
    await user.click(screen.getByRole("button", { name: "Rename folder" }));
    const name = screen.getByPlaceholderText("Name (blank = auto: repo/project)");
    expect(name).toHaveValue("repo");
    await user.type(name, "-2{Enter}");
    expect(renameCustomFolder).toHaveBeenCalledWith("/r/repo", "repo-2");
  });

  it("reports a failing folder picker", async () => {
    const user = setup();
    await user.click(screen.getByRole("button", { name: "Add folder" }));
    expect(useAppStore.getState().toast).toMatch(/^Error opening picker: .+/);
  });

  it("holds the dragged width between 200 and 420 and stores it; a double-click resets it", () => {
    localStorage.setItem(WIDTH_KEY, "250");
    setup();
    const column = screen.getByRole("complementary", { name: "Corvantis" });
    const grip = screen.getByRole("separator");
    expect(grip).toHaveAttribute("aria-orientation", "vertical");
    expect(column.style.width).toBe("250px");
    fireEvent.pointerDown(grip, { clientX: 250, pointerId: 1 });
    fireEvent.pointerMove(grip, { clientX: 750, pointerId: 1 });
    expect(column.style.width).toBe("420px");
    fireEvent.pointerUp(grip, { clientX: 750, pointerId: 1 });
    expect(localStorage.getItem(WIDTH_KEY)).toBe("420");
    fireEvent.doubleClick(grip);
    expect(column.style.width).toBe("218px");
    expect(localStorage.getItem(WIDTH_KEY)).toBe("218");
  });

  it("warns of inventory problems and lists the issues in the tooltip", () => {
    setup({
      inventory: {
        totalSkills: 3,
        totalBytes: 0,
        issues: [
          { name: "pdf", kind: "duplicate", locations: [], sizeBytes: 1, canonical: null },
          { name: "tmux", kind: "divergent", locations: [], sizeBytes: 1, canonical: null },
        ],
        orphans: [{ path: "/o", root: "/", sizeBytes: 0 }],
      },
    });
    const warning = screen.getByText(/3 inventory issues/).closest("button")!;
    expect(warning).toHaveAttribute("title", "pdf: duplicate\ntmux: divergent");
    expect(within(screen.getByTitle("Hygiene")).getByText("3")).toBeInTheDocument();
    act(() => useAppStore.setState({ inventory: null }));
    expect(screen.queryByText(/inventory issues/)).toBeNull();
  });

  it("shows the scan state in the footer, rescans, and switches the language", async () => {
    const scan = vi.fn(async () => undefined);
    const user = setup({ skills: skillsWith(["global"], 2), demo: true, refreshing: true, scanError: "disk gone", scan });
    expect(screen.getByText("2 skills on disk · demo")).toBeInTheDocument();
    expect(screen.getByTitle("disk gone")).toBeInTheDocument();
    const rescan = screen.getByRole("button", { name: "Rescan skills on disk" });
    expect(rescan.querySelector("svg")).toHaveClass("animate-spin");
    await user.click(rescan);
    expect(scan).toHaveBeenCalledOnce();

    await user.click(screen.getByRole("button", { name: "Português" }));
    expect(screen.getByRole("button", { name: "Português" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByText("2 skills no disco · demo")).toBeInTheDocument();
    expect(document.documentElement.lang).toBe("pt-BR");
    await user.click(screen.getByRole("button", { name: "English" }));
    expect(localStorage.getItem("corvantis.lang")).toBe("en");
  });
});

import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { deferred, installFakeShell, type FakeShell } from "../../lib/fakeShell";
import { useAppStore } from "../../store";
import { renderWithRoute } from "../list/renderWithRoute";
import { HygienePage } from "./HygienePage";

const initial = useAppStore.getState();
const A = "/h/.agents/skills/pdf/SKILL.md";
const B = "/h/.claude/skills/pdf/SKILL.md";
const C = "/h/.cursor/skills/pdf/SKILL.md";

function issue(locations: string[], canonical: string | null, kind = "duplicate") {
  return { name: "pdf", kind, locations, size_bytes: 3072, canonical };
}

function report(issues: unknown[] = [], orphans: unknown[] = []) {
  return { total_skills: 7, total_bytes: 20480, issues, orphans };
}

// Scanned records: each found under `path`, its file canonically at `id`.
type Found = { path: string; id?: string };
const discovered = (found: Found[]) =>
  found.map(({ path, id = path }) => ({ id, name: "pdf", path, tools: ["Global"], mtime_ms: 1, size_bytes: 1024 }));
const uiSkills = (found: Found[]) =>
  found.map(({ path, id = path }) => ({ id, name: "pdf", description: "", version: "", tools: ["global" as const], path, mtimeMs: 1, sizeBytes: 1024, content: "" }));

let shell: FakeShell;
let diagnosis: ReturnType<typeof report>;
let onDisk: Found[];

function setup(handlers: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  shell = installFakeShell({
    scan_skills: () => discovered(onDisk),
    get_custom_folders: () => [],
    diagnose_inventory: () => diagnosis,
    remove_skill: () => null,
    remove_orphan: () => null,
    "shell:opener.reveal": () => null,
    ...handlers,
  });
  const user = userEvent.setup();
  renderWithRoute(<HygienePage />, "/hygiene");
  return user;
}

beforeEach(() => {
  localStorage.clear();
  useAppStore.setState(initial, true);
  diagnosis = report();
  onDisk = [{ path: A }, { path: B }, { path: C }];
  useAppStore.setState({ skills: uiSkills(onDisk) });
});

afterEach(() => shell?.uninstall());

const removeButton = () => screen.getByRole("button", { name: /^Remove other/ });

describe("HygienePage", () => {
  it("diagnoses on entry when the store has none, then shows totals and a green all-clean block", async () => {
    const answer = deferred();
    setup({ diagnose_inventory: () => answer.promise });
    expect(screen.getByText("Running diagnostics…")).toHaveAttribute("role", "status");
    expect(shell.callsOf("diagnose_inventory").length).toBeGreaterThan(0);
    await act(async () => answer.resolve(report()));
    expect(await screen.findByText("No issues found")).toBeInTheDocument();
    expect(screen.getByText("7 skills · 20 KB on disk")).toBeInTheDocument();
    expect(screen.queryByText("Running diagnostics…")).toBeNull();
  });

  it("preselects the suggested copy and removes the others in order, then diagnoses again", async () => {
    useAppStore.setState({ inventory: { totalSkills: 3, totalBytes: 3072, issues: [{ name: "pdf", kind: "duplicate", locations: [A, B, C], sizeBytes: 3072, canonical: B }], orphans: [] } });
    const user = setup();
    expect(shell.callsOf("diagnose_inventory")).toHaveLength(0);
    const group = screen.getByRole("radiogroup", { name: "pdf" });
    const radios = within(group).getAllByRole("radio");
    expect(radios.map((r) => r.getAttribute("aria-checked"))).toEqual(["false", "true", "false"]);
    expect(within(radios[1]).getByText("suggested")).toBeInTheDocument();
    expect(screen.getByText("duplicate")).toBeInTheDocument();
    expect(screen.getByText("3 copies · 3 KB")).toBeInTheDocument();
    expect(removeButton()).toHaveTextContent("Remove other 2");

    await user.click(screen.getByRole("checkbox", { name: "Archive as ZIP before removing" }));
    await user.click(removeButton());
    await waitFor(() => expect(shell.callsOf("diagnose_inventory")).toHaveLength(1));
    expect(shell.callsOf("remove_skill")).toEqual([
      { path: A, archive: true },
      { path: C, archive: true },
    ]);
    expect(await screen.findByText("No issues found")).toBeInTheDocument();
  });

  it("stops at the first failed removal and shows the issue as diagnosed afterwards", async () => {
    useAppStore.setState({ inventory: { totalSkills: 3, totalBytes: 0, issues: [{ name: "pdf", kind: "divergent", locations: [A, B, C], sizeBytes: 10, canonical: A }], orphans: [] } });
    diagnosis = report([issue([A, B, C], A, "divergent")]);
    const user = setup({
      remove_skill: () => {
        throw "Permissão negada";
      },
    });
    expect(screen.getByText(/Copies differ by size\/date/)).toBeInTheDocument();
    await user.click(screen.getByRole("radio", { name: new RegExp(C) }));
    expect(removeButton()).toHaveTextContent("Remove other 2");
    await user.click(removeButton());
    await waitFor(() => expect(shell.callsOf("diagnose_inventory")).toHaveLength(1));
    expect(shell.callsOf("remove_skill")).toEqual([{ path: A, archive: false }]);
    expect(useAppStore.getState().toast).toBe("Erro ao remover: Permissão negada");
    await waitFor(() => expect(removeButton()).toBeEnabled());
    expect(screen.getByRole("radio", { name: new RegExp(C) })).toHaveAttribute("aria-checked", "true");
  });

  it.each([
    ["the same text twice", [A, A], [{ path: A }], null],
    ["a linked second text of the same file", [A, "/h/link/pdf/SKILL.md"], [{ path: A }, { path: "/h/link/pdf/SKILL.md", id: A }], "same file as the kept copy"],
    ["a copy whose folder holds the kept one", ["/h/p/skills/pdf/SKILL.md", A], [{ path: "/h/p/skills/pdf/SKILL.md", id: "/h/.agents/skills/SKILL.md" }, { path: A }], "contains the kept copy"],
  ])("offers nothing to remove for %s", (_name, locations, found, hold) => {
    useAppStore.setState({
      skills: uiSkills(found),
      inventory: { totalSkills: 2, totalBytes: 0, issues: [{ name: "pdf", kind: "duplicate", locations, sizeBytes: 0, canonical: A }], orphans: [] },
    });
    setup();
    expect(removeButton()).toHaveTextContent("Remove other 0");
    expect(removeButton()).toBeDisabled();
    const other = locations.find((l) => l !== A);
    if (hold && other) expect(screen.getByRole("radio", { name: new RegExp(other) })).toHaveTextContent(hold);
  });

  it("judges the removal by a scan made on pressing: a copy since linked to the kept one is held back", async () => {
    // Shown from an earlier scan: two separate files. On disk by now, A is a
    // link to B's folder, and the scan finds the one file under A's text.
    useAppStore.setState({ inventory: { totalSkills: 2, totalBytes: 0, issues: [{ name: "pdf", kind: "duplicate", locations: [A, B], sizeBytes: 0, canonical: B }], orphans: [] } });
    diagnosis = report([issue([A, B], B)]);
    onDisk = [{ path: A, id: B }];
    const user = setup();
    expect(removeButton()).toHaveTextContent("Remove other 1");
    await user.click(removeButton());
    await waitFor(() => expect(shell.callsOf("diagnose_inventory")).toHaveLength(1));
    expect(shell.callsOf("scan_skills")).toHaveLength(1);
    expect(shell.callsOf("remove_skill")).toEqual([]);
    expect(useAppStore.getState().toast).toBeNull();
    expect(screen.getByRole("radio", { name: new RegExp(A) })).toHaveTextContent("same file as the kept copy");
    expect(removeButton()).toHaveTextContent("Remove other 0");
  });

  it("reveals and removes an orphan without a ZIP copy; a failure leaves the row", async () => {
    const orphan = { path: "/h/.agents/skills/leftover", root: "/h/.agents/skills", sizeBytes: 2048 };
    useAppStore.setState({ inventory: { totalSkills: 1, totalBytes: 0, issues: [], orphans: [orphan] } });
    diagnosis = report([], [{ path: orphan.path, root: orphan.root, size_bytes: 2048 }]);
    const user = setup({
      remove_orphan: () => {
        throw "ocupada";
      },
    });
    expect(screen.getByRole("region", { name: "Orphans" })).toHaveTextContent("Orphans · 1");
    expect(screen.getByText("in /h/.agents/skills · 2 KB")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Reveal folder" }));
    expect(shell.callsOf("shell:opener.reveal")).toEqual([{ paths: [orphan.path] }]);
    await user.click(screen.getByRole("button", { name: "Remove orphaned folder" }));
    await waitFor(() => expect(useAppStore.getState().toast).toBe("Erro ao remover órfã: ocupada"));
    expect(shell.callsOf("remove_orphan")).toEqual([{ path: orphan.path, archive: false }]);
    expect(screen.getByText(orphan.path)).toBeInTheDocument();
    await waitFor(() => expect(screen.getByRole("button", { name: "Remove orphaned folder" })).toBeEnabled());
  });

  it("shows only the demo hint outside the shell and sends nothing", () => {
    renderWithRoute(<HygienePage />, "/hygiene");
    expect(screen.getByText(/not available in demo mode/)).toBeInTheDocument();
    expect(screen.queryByText("Running diagnostics…")).toBeNull();
    expect(screen.queryByText("No issues found")).toBeNull();
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, installFakeShell, type FakeShell } from "../lib/fakeShell";
import { SAMPLE_SKILLS } from "./samples";
import { COLLECTIONS_KEY, QUERY_KEY, TOKENS_KEY, initialState, useAppStore } from "./useAppStore";

const initial = useAppStore.getState();
const store = () => useAppStore.getState();

const A = "/h/.agents/skills/a/SKILL.md";
const B = "/h/.claude/skills/b/SKILL.md";

function record(path: string, mtime = 5, size = 100, tools = ["Global"]) {
  return {
    id: path,
    name: path.split("/").at(-2),
    description: "d",
    version: "1.0.0",
    tools,
    path,
    mtime_ms: mtime,
    size_bytes: size,
    content: "",
  };
}

let disk: ReturnType<typeof record>[];
let folders: { path: string; name: string | null }[];
let shell: FakeShell;

function boom(): never {
  throw "falhou";
}

beforeEach(() => {
  localStorage.clear();
  useAppStore.setState(initial, true);
  disk = [record(A), record(B, 7, 200, ["Claude Code"])];
  folders = [];
  shell = installFakeShell({
    scan_skills: () => disk,
    get_custom_folders: () => folders,
    set_custom_folders: (args) => {
      folders = args.folders as typeof folders;
      return null;
    },
    diagnose_inventory: () => ({ total_skills: 2, total_bytes: 300, issues: [], orphans: [] }),
    list_destinations: () => [{ id: "Global", label: "Global", kind: "global", path: "/h/.agents/skills", available: true }],
    save_skill: () => null,
    read_skill: () => "---\nname: a\n---\nbody\n",
    remove_skill: () => null,
    move_skill: () => "/new/SKILL.md",
    remove_orphan: () => null,
  });
});

afterEach(() => {
  shell.uninstall();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("initial state", () => {
  it("reads the query, token overrides and collections from storage", () => {
    localStorage.setItem(QUERY_KEY, "pdf");
    localStorage.setItem(TOKENS_KEY, '{"x":12}');
    localStorage.setItem(COLLECTIONS_KEY, '[{"id":"c","name":"C","skillIds":["x"]}]');
    expect(initialState()).toMatchObject({
      query: "pdf",
      tokenOverrides: { x: 12 },
      collections: [{ id: "c", name: "C", skillIds: ["x"] }],
      loading: true,
      toolFilter: "all",
      sortBy: "name",
    });
  });

  it.each([
    ["text that is not JSON", "{nope", "[nope"],
    ["JSON of the wrong shape", "[1]", '{"a":1}'],
  ])("falls back to empty values on %s", (_what, tokens, collections) => {
    localStorage.setItem(TOKENS_KEY, tokens);
    localStorage.setItem(COLLECTIONS_KEY, collections);
    expect(initialState()).toMatchObject({ tokenOverrides: {}, collections: [] });
  });

  it("drops stored entries of the wrong shape and keeps the rest", () => {
    localStorage.setItem(TOKENS_KEY, '{"a":1,"b":"x","c":null}');
    localStorage.setItem(COLLECTIONS_KEY, '[{"id":"c","skillIds":["x",2]},5,{"name":"no id"},{"id":"d"}]');
    expect(initialState()).toMatchObject({
      tokenOverrides: { a: 1 },
      collections: [{ id: "c", name: "", skillIds: ["x"] }],
    });
  });

  it("falls back to defaults when storage cannot be read", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(initialState()).toMatchObject({ query: "", tokenOverrides: {}, collections: [] });
  });
});

describe("scan", () => {
  it("loads the samples outside the shell and sends nothing", async () => {
    shell.uninstall();
    await store().scan();
    expect(store()).toMatchObject({ demo: true, loading: false, scanError: null });
    expect(store().skills).toEqual(SAMPLE_SKILLS);
    expect(shell.calls).toEqual([]);
  });

  it("turns the scanned records into the page's skills and stores the folders", async () => {
    folders = [{ path: "/h/.claude", name: null }];
    await store().scan();
    expect(store()).toMatchObject({ demo: false, loading: false, refreshing: false, scanError: null, customFolders: folders });
    expect(store().skills.map((s) => [s.id, s.tools, s.mtimeMs, s.sizeBytes])).toEqual([
      [A, ["global"], 5, 100],
      [B, ["claude", "project"], 7, 200],
    ]);
    expect(shell.callsOf("scan_skills")).toEqual([{}]);
    expect(shell.callsOf("get_custom_folders")).toEqual([{}]);
  });

  it("keeps the same list and objects when nothing changed, and still stores the folders", async () => {
    await store().scan();
    const before = store().skills;
    folders = [{ path: "/elsewhere", name: "x" }];
    await store().scan();
    expect(store().skills).toBe(before);
    expect(store().customFolders).toEqual(folders);
  });

  it("tags only newly taken skills when a folder holding listed ones is added", async () => {
    await store().scan();
    folders = [{ path: "/h", name: null }];
    disk.push(record("/h/new/SKILL.md"));
    await store().scan();
    expect(store().skills.map((s) => s.tools)).toEqual([["global"], ["claude"], ["global", "project"]]);
  });

  it("shows loading only while the first list is awaited, and refreshing while any scan runs", async () => {
    const held = deferred<unknown>();
    shell.handlers.scan_skills = () => held.promise;
    const first = store().scan();
    expect(store()).toMatchObject({ loading: true, refreshing: true });
    held.resolve(disk);
    await first;
    useAppStore.setState({ loading: false });
    const again = deferred<unknown>();
    shell.handlers.scan_skills = () => again.promise;
    const second = store().scan();
    expect(store()).toMatchObject({ loading: false, refreshing: true });
    again.resolve(disk);
    await second;
    expect(store().refreshing).toBe(false);
  });

  it("shows the samples with the error when the first scan is rejected", async () => {
    shell.handlers.scan_skills = boom;
    await store().scan();
    expect(store()).toMatchObject({ demo: true, loading: false, refreshing: false, scanError: "falhou" });
    expect(store().skills).toHaveLength(22);
  });

  it("keeps a listed set when a later scan is rejected", async () => {
    await store().scan();
    const before = store().skills;
    shell.handlers.get_custom_folders = boom;
    await store().scan();
    expect(store().skills).toBe(before);
    expect(store()).toMatchObject({ demo: false, refreshing: false, scanError: "falhou" });
  });

  it("replaces the samples and clears the error once a scan succeeds", async () => {
    shell.handlers.scan_skills = boom;
    await store().scan();
    shell.handlers.scan_skills = () => disk;
    await store().scan();
    expect(store()).toMatchObject({ demo: false, scanError: null });
    expect(store().skills.map((s) => s.id)).toEqual([A, B]);
  });

  it("lets the last scan to finish win when two overlap", async () => {
    const slow = deferred<unknown>();
    const fast = deferred<unknown>();
    const answers = [slow, fast];
    shell.handlers.scan_skills = () => answers.shift()!.promise;
    const first = store().scan();
    const second = store().scan();
    fast.resolve([record(B)]);
    await second;
    expect(store().skills.map((s) => s.id)).toEqual([B]);
    expect(store().refreshing).toBe(false);
    slow.resolve([record(A)]);
    await first;
    expect(store().skills.map((s) => s.id)).toEqual([A]);
  });
});

describe("diagnoseInventory", () => {
  it("stores the diagnosis in the page's form", async () => {
    await store().diagnoseInventory();
    expect(store().inventory).toEqual({ totalSkills: 2, totalBytes: 300, issues: [], orphans: [] });
  });

  it("keeps the last diagnosis and reports a rejection", async () => {
    await store().diagnoseInventory();
    shell.handlers.diagnose_inventory = boom;
    await store().diagnoseInventory();
    expect(store().inventory?.totalSkills).toBe(2);
    expect(store().toast).toBe("Erro no diagnóstico: falhou");
  });
});

describe("loadDestinations", () => {
  it("stores the destinations, folder kind when none is sent", async () => {
    shell.handlers.list_destinations = () => [{ id: "folder:/p", label: "p", path: "/p", available: 1 }];
    await store().loadDestinations();
    expect(store().destinations).toEqual([{ id: "folder:/p", label: "p", kind: "folder", path: "/p", available: true }]);
  });

  it("reports a rejection", async () => {
    shell.handlers.list_destinations = () => {
      throw new Error("sem destinos");
    };
    await store().loadDestinations();
    expect(store().toast).toBe("Erro ao listar destinos: sem destinos");
    expect(store().destinations).toEqual([]);
  });
});

describe("outside the shell", () => {
  it("does nothing for the shell-only actions", async () => {
    shell.uninstall();
    await store().diagnoseInventory();
    await store().loadDestinations();
    await store().addCustomFolder("/p", "P");
    await store().removeCustomFolder("/p");
    await store().renameCustomFolder("/p", "Q");
    await store().rescanCustomFolder("/p");
    expect(store()).toMatchObject({ inventory: null, destinations: [], customFolders: [], folderFilter: null, toast: null });
    expect(shell.calls).toEqual([]);
  });

  it("answers loadSkillContent from the samples", async () => {
    shell.uninstall();
    await store().scan();
    const sample = SAMPLE_SKILLS[1];
    expect(await store().loadSkillContent(sample.path)).toBe(sample.content);
    expect(await store().loadSkillContent("/none")).toBeNull();
  });
});

describe("folder actions", () => {
  it("adds a folder with its trimmed name, rescans, reloads destinations and confirms", async () => {
    await store().addCustomFolder("/p", "  Proj  ");
    expect(shell.callsOf("set_custom_folders")).toEqual([{ folders: [{ path: "/p", name: "Proj" }] }]);
    expect(store().customFolders).toEqual([{ path: "/p", name: "Proj" }]);
    expect(shell.callsOf("scan_skills")).toHaveLength(1);
    expect(shell.callsOf("list_destinations")).toHaveLength(1);
    expect(store().toast).toBe("Pasta adicionada ✓");
  });

  it("refuses a path already listed and sends nothing, but adds paths that differ in slash or case", async () => {
    useAppStore.setState({ customFolders: [{ path: "/p", name: null }] });
    await store().addCustomFolder("/p");
    expect(store().toast).toBe("Pasta já adicionada");
    expect(shell.calls).toEqual([]);
    await store().addCustomFolder("/p/");
    await store().addCustomFolder("/P");
    expect(store().customFolders.map((f) => f.path)).toEqual(["/p", "/p/", "/P"]);
  });

  it("removes and renames folders; a blank name becomes none", async () => {
    useAppStore.setState({ customFolders: [{ path: "/p", name: "P" }, { path: "/q", name: null }] });
    await store().renameCustomFolder("/p", "   ");
    expect(store().customFolders).toEqual([{ path: "/p", name: null }, { path: "/q", name: null }]);
    expect(store().toast).toBe("Pasta renomeada ✓");
    await store().renameCustomFolder("/q", " Q ");
    expect(store().customFolders[1]).toEqual({ path: "/q", name: "Q" });
    await store().removeCustomFolder("/p");
    expect(shell.callsOf("set_custom_folders").at(-1)).toEqual({ folders: [{ path: "/q", name: "Q" }] });
    expect(store().toast).toBe("Pasta removida");
  });

  it.each([
    ["addCustomFolder", (s: ReturnType<typeof store>) => s.addCustomFolder("/new"), "Erro ao adicionar pasta: falhou"],
    ["removeCustomFolder", (s: ReturnType<typeof store>) => s.removeCustomFolder("/p"), "Erro ao remover pasta: falhou"],
    ["renameCustomFolder", (s: ReturnType<typeof store>) => s.renameCustomFolder("/p", "x"), "Erro ao renomear pasta: falhou"],
  ])("%s leaves the list as it was and runs no scan when saving fails", async (_name, act, text) => {
    const listed = [{ path: "/p", name: "P" }];
    useAppStore.setState({ customFolders: listed });
    shell.handlers.set_custom_folders = boom;
    await act(store());
    expect(store().customFolders).toBe(listed);
    expect(store().toast).toBe(text);
    expect(shell.callsOf("scan_skills")).toEqual([]);
  });

  it("rescans a folder, filters by it beside a tool filter, and confirms even when the scan fails", async () => {
    useAppStore.setState({ toolFilter: "claude" });
    shell.handlers.scan_skills = boom;
    await store().rescanCustomFolder("/p");
    expect(store()).toMatchObject({ folderFilter: "/p", toolFilter: "claude", scanError: "falhou" });
    expect(store().toast).toBe("Pasta atualizada ✓");
  });
});

describe("filters and query", () => {
  it("stores the query", () => {
    store().setQuery("pdf");
    expect(store().query).toBe("pdf");
    expect(localStorage.getItem(QUERY_KEY)).toBe("pdf");
  });

  it("clears the query, folder and collection when all tools are chosen", () => {
    store().setQuery("pdf");
    useAppStore.setState({ folderFilter: "/p", collectionFilter: "c", toolFilter: "claude" });
    store().setToolFilter("all");
    expect(store()).toMatchObject({ toolFilter: "all", folderFilter: null, collectionFilter: null, query: "" });
    expect(localStorage.getItem(QUERY_KEY)).toBe("");
  });

  it("keeps the query when a tool is chosen", () => {
    store().setQuery("pdf");
    useAppStore.setState({ folderFilter: "/p" });
    store().setToolFilter("cursor");
    expect(store()).toMatchObject({ toolFilter: "cursor", folderFilter: null, query: "pdf" });
  });

  it("filters by folder alone and keeps the query", () => {
    store().setQuery("pdf");
    useAppStore.setState({ toolFilter: "claude", collectionFilter: "c" });
    store().setFolderFilter("/p");
    expect(store()).toMatchObject({ folderFilter: "/p", toolFilter: "all", collectionFilter: null, query: "pdf" });
  });

  it("sets the sort order", () => {
    store().setSortBy("newest");
    expect(store().sortBy).toBe("newest");
  });
});

describe("token overrides", () => {
  it("writes the whole map on every change", () => {
    store().setTokens("a", 120);
    store().setTokens("b", 0);
    store().clearTokens("a");
    expect(store().tokenOverrides).toEqual({ b: 0 });
    expect(localStorage.getItem(TOKENS_KEY)).toBe('{"b":0}');
  });

  it("changes the field even when storage refuses the write", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    store().setTokens("a", 5);
    store().setQuery("q");
    expect(store().tokenOverrides).toEqual({ a: 5 });
    expect(store().query).toBe("q");
  });
});

describe("skill content", () => {
  it("saves and writes the text into every copy with that path, without a scan", async () => {
    await store().scan();
    useAppStore.setState({ skills: [...store().skills, { ...store().skills[0], id: "other" }] });
    expect(await store().saveSkill(A, "new text")).toBe(true);
    expect(shell.callsOf("save_skill")).toEqual([{ path: A, content: "new text" }]);
    expect(store().skills.filter((s) => s.path === A).map((s) => s.content)).toEqual(["new text", "new text"]);
    expect(store().skills[1].content).toBe("");
    expect(store().toast).toBe("Skill salva ✓");
    expect(shell.callsOf("scan_skills")).toHaveLength(1);
  });

  it("loads the text of a skill into the store", async () => {
    await store().scan();
    expect(await store().loadSkillContent(A)).toBe("---\nname: a\n---\nbody\n");
    expect(store().skills[0].content).toBe("---\nname: a\n---\nbody\n");
    expect(store().toast).toBeNull();
  });

  it.each([
    ["saveSkill", "save_skill", () => store().saveSkill(A, "x"), false, "Erro ao salvar: falhou"],
    ["loadSkillContent", "read_skill", () => store().loadSkillContent(A), null, "Erro ao ler skill: falhou"],
  ])("%s reports a rejection and leaves the skills", async (_name, cmd, act, result, text) => {
    await store().scan();
    const before = store().skills;
    shell.handlers[cmd] = boom;
    expect(await act()).toBe(result);
    expect(store().skills).toBe(before);
    expect(store().toast).toBe(text);
  });
});

describe("file actions", () => {
  const cases = [
    ["removeSkill", () => store().removeSkill(A), "remove_skill", { path: A, archive: false }, "Skill removida ✓"],
    ["removeSkill archiving", () => store().removeSkill(A, true), "remove_skill", { path: A, archive: true }, "Skill arquivada e removida ✓"],
    ["moveSkill", () => store().moveSkill(A, "Claude Code"), "move_skill", { source: A, destination: "Claude Code", duplicate: false }, "Skill movida ✓"],
    ["moveSkill duplicating", () => store().moveSkill(A, "Global", true), "move_skill", { source: A, destination: "Global", duplicate: true }, "Skill duplicada ✓"],
    ["removeOrphan", () => store().removeOrphan("/h/o"), "remove_orphan", { path: "/h/o", archive: false }, "Pasta órfã removida ✓"],
    ["removeOrphan archiving", () => store().removeOrphan("/h/o", true), "remove_orphan", { path: "/h/o", archive: true }, "Pasta órfã arquivada e removida ✓"],
  ] as const;

  it.each(cases)("%s sends its command, rescans and confirms", async (_name, act, cmd, args, text) => {
    expect(await act()).toBe(true);
    expect(shell.callsOf(cmd)).toEqual([args]);
    expect(shell.calls.map((c) => c.cmd).slice(1)).toContain("scan_skills");
    expect(store().toast).toBe(text);
  });

  it("removeOrphan rescans and then diagnoses", async () => {
    await store().removeOrphan("/h/o");
    expect(shell.calls.map((c) => c.cmd)).toEqual(["remove_orphan", "scan_skills", "get_custom_folders", "diagnose_inventory"]);
  });

  it.each([
    ["removeSkill", "remove_skill", () => store().removeSkill(A), "Erro ao remover: falhou"],
    ["moveSkill", "move_skill", () => store().moveSkill(A, "Global"), "Erro ao mover: falhou"],
    ["removeOrphan", "remove_orphan", () => store().removeOrphan("/h/o"), "Erro ao remover órfã: falhou"],
  ])("%s reports a rejection, answers false and runs no scan", async (_name, cmd, act, text) => {
    shell.handlers[cmd] = boom;
    expect(await act()).toBe(false);
    expect(store().toast).toBe(text);
    expect(shell.callsOf("scan_skills")).toEqual([]);
  });
});

describe("showToast", () => {
  it("clears the toast after 2,400 ms", () => {
    vi.useFakeTimers();
    store().showToast("um");
    vi.advanceTimersByTime(2399);
    expect(store().toast).toBe("um");
    vi.advanceTimersByTime(1);
    expect(store().toast).toBeNull();
  });

  it("shows a second toast for its full time", () => {
    vi.useFakeTimers();
    store().showToast("um");
    vi.advanceTimersByTime(1000);
    store().showToast("dois");
    vi.advanceTimersByTime(2399);
    expect(store().toast).toBe("dois");
    vi.advanceTimersByTime(1);
    expect(store().toast).toBeNull();
  });
});

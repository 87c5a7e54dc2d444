import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { skillRoute } from "../../app/routeSkillId";
import { deferred, installFakeShell } from "../../lib/fakeShell";
import { freshStoreAndShell } from "./testSetup";
import { useAppStore, type UiSkill } from "../../store";
import { makeSkill } from "../list/skillFixture";
import { renderWithRoute } from "../list/renderWithRoute";
import { SkillDetail } from "./SkillDetail";

const PATH = "/home/u/.agents/skills/pdf/SKILL.md";
const TEXT = "---\nname: pdf\ndescription: Reads PDFs\nlicense: MIT\ntags:\n  - a\n---\n\n# PDF\n";

const shell = freshStoreAndShell();

function scanned(skill: UiSkill) {
  return { id: skill.id, name: skill.name, description: skill.description, version: skill.version, tools: ["Global"], path: skill.path, mtime_ms: skill.mtimeMs, size_bytes: skill.sizeBytes };
}

/** The pane at the skill's route, inside a fake shell whose disk holds `text`. */
function openInShell(skill: UiSkill, text = TEXT, handlers: Record<string, (a: Record<string, unknown>) => unknown> = {}) {
  let disk = text;
  shell.current = installFakeShell({
    read_skill: () => disk,
    save_skill: (args) => {
      disk = String(args.content);
      return null;
    },
    scan_skills: () => [scanned(skill)],
    get_custom_folders: () => [],
    ...handlers,
  });
  useAppStore.setState({ skills: [skill], demo: false, loading: false });
  const user = userEvent.setup();
  renderWithRoute(<SkillDetail />, skillRoute(skill.id));
  return user;
}

const pdf = () => makeSkill({ name: "pdf", description: "Reads PDFs", path: PATH, version: "1.0" });
const nameInput = () => screen.getByRole("textbox", { name: "Skill name" });
const saveButton = () => screen.getByRole("button", { name: "Save" });
const path = () => screen.getByTestId("path").textContent;
/** Waits until the text of TEXT has been read and derived. */
const loaded = () => screen.findByRole("button", { name: "2 more fields" });

function requestNavigation(id: string): boolean {
  let allowed = true;
  act(() => {
    allowed = window.dispatchEvent(new CustomEvent("corvantis:request-navigation", { cancelable: true, detail: { id } }));
  });
  return allowed;
}

describe("loading", () => {
  it("reads the text once and shows its fields, counting the opening", async () => {
    openInShell(pdf());
    await loaded();
    expect(shell.current!.callsOf("read_skill")).toEqual([{ path: PATH }]);
    expect(screen.getByRole("textbox", { name: "Description" })).toHaveValue("Reads PDFs");
    expect(screen.getByText("v1.0")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "2 more fields" })).toBeInTheDocument();
    expect(screen.getByRole("heading", { level: 1, name: "PDF" })).toBeInTheDocument();
    expect(screen.getByRole("region", { name: "pdf" })).toBeInTheDocument();
    expect(JSON.parse(localStorage.getItem("corvantis.usage.v1")!)[PATH].opens).toBe(1);
    expect(screen.queryByText("unsaved")).not.toBeInTheDocument();
  });

  it("keeps the record's name and description when the text cannot be read, and does not retry", async () => {
    openInShell(pdf(), TEXT, {
      read_skill: () => {
        throw "Path not allowed";
      },
    });
    await waitFor(() => expect(useAppStore.getState().toast).toBe("Erro ao ler skill: Path not allowed"));
    expect(nameInput()).toHaveValue("pdf");
    expect(screen.getByRole("button", { name: "0 more fields" })).toBeInTheDocument();
    act(() => useAppStore.setState({ skills: [{ ...useAppStore.getState().skills[0] }] }));
    expect(shell.current!.callsOf("read_skill")).toHaveLength(1);
  });

  it.each([
    ["en", "Skill name", "Save", "This file cannot be saved here: busy"],
    ["pt-BR", "Nome da skill", "Salvar", "Este arquivo não pode ser salvo aqui: busy"],
  ])("never saves over a text it could not read, and says why beside Save (%s)", async (lang, name, save, why) => {
    localStorage.setItem("corvantis.lang", lang);
    const user = openInShell(pdf(), TEXT, {
      read_skill: () => {
        throw "busy";
      },
    });
    await waitFor(() => expect(useAppStore.getState().toast).toBe("Erro ao ler skill: busy"));
    expect(await screen.findByRole("alert")).toHaveTextContent(why);
    await user.type(screen.getByRole("textbox", { name }), "-x");
    expect(screen.getByRole("button", { name: save })).toBeDisabled();
    await act(async () => {
      fireEvent.keyDown(window, { key: "s", ctrlKey: true });
    });
    expect(shell.current!.callsOf("save_skill")).toHaveLength(0);
    expect(screen.getByRole("alert")).toHaveTextContent(why);
  });

  it("says nothing about saving once the text has been read", async () => {
    openInShell(pdf());
    await loaded();
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("takes the text that arrives over edits typed before it, so the saved text keeps its body", async () => {
    const answer = deferred<string>();
    const user = openInShell(pdf(), TEXT, { read_skill: () => answer.promise });
    await user.type(nameInput(), "-x");
    await act(async () => answer.resolve(TEXT));
    await loaded();
    expect(nameInput()).toHaveValue("pdf");
    await user.type(nameInput(), "-y");
    await user.click(saveButton());
    expect(shell.current!.callsOf("save_skill")[0].content).toBe(TEXT.replace("name: pdf", "name: pdf-y"));
  });

  it("saves a file of zero bytes once its empty text has been read", async () => {
    const user = openInShell(makeSkill({ name: "e", path: PATH, sizeBytes: 0 }), "");
    await waitFor(() => expect(shell.current!.callsOf("read_skill")).toHaveLength(1));
    await act(async () => {});
    await user.type(nameInput(), "2");
    await user.click(saveButton());
    expect(shell.current!.callsOf("save_skill")).toEqual([{ path: PATH, content: "---\nname: e2\n---\n\n" }]);
  });

  it("loads again and replaces the fields when a rescan replaces the record", async () => {
    openInShell(pdf());
    await loaded();
    shell.current!.handlers.read_skill = () => "---\nname: renamed\n---\nnew body";
    act(() => useAppStore.setState({ skills: [{ ...pdf(), mtimeMs: 99 }] }));
    await waitFor(() => expect(nameInput()).toHaveValue("renamed"));
    expect(shell.current!.callsOf("read_skill")).toHaveLength(2);
    expect(screen.queryByText("unsaved")).not.toBeInTheDocument();
  });

  it("keeps edits typed after a save when the watcher's rescan reloads the file", async () => {
    const user = openInShell(pdf());
    await loaded();
    await user.type(nameInput(), "-x");
    await user.click(saveButton());
    expect(await screen.findByText("Saved")).toBeInTheDocument();
    expect(nameInput()).toHaveValue("pdf-x");
    await user.type(nameInput(), "y");
    act(() => useAppStore.setState({ skills: [{ ...pdf(), mtimeMs: 99 }] }));
    await waitFor(() => expect(shell.current!.callsOf("read_skill")).toHaveLength(2));
    await act(async () => {});
    expect(nameInput()).toHaveValue("pdf-xy");
    expect(screen.getByText("unsaved")).toBeInTheDocument();
    await user.click(saveButton());
    expect(shell.current!.callsOf("save_skill")[1].content).toMatch(/^---\nname: pdf-xy\n/);
  });

  it("shows the empty state when the shown record leaves the store, and when no skill matches", async () => {
    openInShell(pdf());
    await loaded();
    act(() => useAppStore.setState({ skills: [] }));
    expect(screen.getByText("Select a skill")).toBeInTheDocument();
  });

  it("uses the sample text without a command in demo mode", () => {
    const sample = useAppStore.getState();
    void sample.scan();
    renderWithRoute(<SkillDetail />, skillRoute("demo:web-research"));
    expect(nameInput()).toHaveValue("web-research");
    expect(within(screen.getByTestId("body-preview")).getByRole("heading", { name: "web-research" })).toBeInTheDocument();
    expect(saveButton()).toBeDisabled();
    expect(screen.queryByRole("button", { name: "More actions" })).not.toBeInTheDocument();
  });
});

describe("editing and saving", () => {
  it("writes the typed name into its row and saves the whole text", async () => {
    const user = openInShell(pdf());
    await loaded();
    expect(saveButton()).toBeDisabled();
    await user.clear(nameInput());
    await user.type(nameInput(), "pdf-tools");
    expect(screen.getByText("unsaved")).toBeInTheDocument();
    await user.click(saveButton());
    expect(shell.current!.callsOf("save_skill")).toEqual([
      { path: PATH, content: "---\nname: pdf-tools\ndescription: Reads PDFs\nlicense: MIT\ntags:\n  - a\n---\n\n# PDF\n" },
    ]);
    expect(await screen.findByText("Saved")).toHaveAttribute("role", "status");
    expect(screen.queryByText("unsaved")).not.toBeInTheDocument();
    expect(useAppStore.getState().skills[0].content).toContain("name: pdf-tools");
  });

  it("keeps the lines that follow the name line when the one-line name is edited", async () => {
    const text = "---\nname: pdf\n# what the agent reads first\ndescription: Reads PDFs\n---\n\nbody";
    const user = openInShell(pdf(), text);
    await waitFor(() => expect(screen.getByRole("textbox", { name: "Description" })).toHaveValue("Reads PDFs"));
    expect(nameInput()).toHaveValue("pdf");
    await user.type(nameInput(), "-x");
    await user.click(saveButton());
    expect(shell.current!.callsOf("save_skill")[0].content).toBe(
      "---\nname: pdf-x\n# what the agent reads first\ndescription: Reads PDFs\n---\n\nbody",
    );
  });

  it("edits, removes and adds further fields", async () => {
    const user = openInShell(pdf());
    await loaded();
    await user.click(screen.getByRole("button", { name: "2 more fields" }));
    const values = screen.getAllByRole("textbox", { name: "Value" });
    expect(values.map((v) => (v as HTMLTextAreaElement).value)).toEqual(["MIT", "\n  - a"]);
    await user.click(screen.getAllByRole("button", { name: "Remove field" })[1]);
    await user.click(screen.getByRole("button", { name: "Add field" }));
    const keys = screen.getAllByRole("textbox", { name: "Field" });
    await user.type(keys[1], "author");
    await user.type(screen.getAllByRole("textbox", { name: "Value" })[1], "me");
    await user.keyboard("{Control>}s{/Control}");
    expect(shell.current!.callsOf("save_skill")[0].content).toBe(
      "---\nname: pdf\ndescription: Reads PDFs\nlicense: MIT\nauthor: me\n---\n\n# PDF\n",
    );
  });

  it("saves the body alone once every row is removed", async () => {
    const user = openInShell(makeSkill({ name: "x", path: PATH }), "---\nlicense: MIT\n---\nbody");
    await user.click(await screen.findByRole("button", { name: "1 more field" }));
    await user.click(screen.getByRole("button", { name: "Remove field" }));
    await user.click(saveButton());
    expect(shell.current!.callsOf("save_skill")[0].content).toBe("body");
  });

  it("always takes Ctrl+S and Cmd+S from the web view, but saves only edits", async () => {
    const user = openInShell(pdf());
    await loaded();
    expect(fireEvent.keyDown(window, { key: "s", ctrlKey: true })).toBe(false);
    expect(fireEvent.keyDown(window, { key: "S", metaKey: true })).toBe(false);
    expect(fireEvent.keyDown(window, { key: "s" })).toBe(true);
    expect(shell.current!.callsOf("save_skill")).toHaveLength(0);
    await user.type(screen.getByRole("textbox", { name: "Description" }), "!");
    await act(async () => {
      fireEvent.keyDown(window, { key: "S", metaKey: true });
    });
    expect(shell.current!.callsOf("save_skill")).toHaveLength(1);
  });

  it("keeps what was typed while a save was under way, still unsaved", async () => {
    const answer = deferred();
    const user = openInShell(pdf(), TEXT, { save_skill: () => answer.promise });
    await loaded();
    await user.type(nameInput(), "1");
    await user.click(saveButton());
    await user.type(nameInput(), "2");
    await act(async () => answer.resolve(null));
    expect(nameInput()).toHaveValue("pdf12");
    expect(screen.getByText("unsaved")).toBeInTheDocument();
  });

  it("reports a failed save and keeps the edits", async () => {
    const user = openInShell(pdf(), TEXT, {
      save_skill: () => {
        throw "disk full";
      },
    });
    await loaded();
    await user.type(nameInput(), "2");
    await user.click(saveButton());
    expect(await screen.findByRole("alert")).toHaveTextContent("Failed to save");
    expect(useAppStore.getState().toast).toBe("Erro ao salvar: disk full");
    expect(screen.getByText("unsaved")).toBeInTheDocument();
    expect(nameInput()).toHaveValue("pdf2");
  });
});

describe("texts of the header", () => {
  it.each([
    ["en", 20_000, "modified now"],
    ["en", 5 * 60_000, "modified 5min ago"],
    ["pt-BR", 20_000, "modificado agora"],
    ["pt-BR", 5 * 60_000, "modificado 5min atrás"],
  ])("tells the age of the file (%s, %i ms old)", (lang, age, text) => {
    localStorage.setItem("corvantis.lang", lang);
    useAppStore.setState({ skills: [{ ...pdf(), mtimeMs: Date.now() - age }], demo: true, loading: false });
    renderWithRoute(<SkillDetail />, skillRoute(PATH));
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it.each([
    ["en", "---\nname: a\nx: 1\n---\n", "1 more field"],
    ["en", "---\nname: a\nx: 1\ny: 2\n---\n", "2 more fields"],
    ["pt-BR", "---\nname: a\nx: 1\n---\n", "Mais 1 campo"],
    ["pt-BR", "---\nname: a\nx: 1\ny: 2\n---\n", "Mais 2 campos"],
  ])("counts the further fields (%s) of %j", async (lang, text, label) => {
    localStorage.setItem("corvantis.lang", lang);
    openInShell(pdf(), text);
    expect(await screen.findByRole("button", { name: label })).toBeInTheDocument();
  });
});

describe("unsaved edits and the list", () => {
  async function dirtyPane() {
    const user = openInShell(pdf());
    await loaded();
    await user.type(nameInput(), "!");
    return user;
  }

  it("lets the list through while nothing is unsaved", async () => {
    openInShell(pdf());
    await loaded();
    expect(requestNavigation("other")).toBe(true);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("holds the list back and asks; Cancel stays", async () => {
    const user = await dirtyPane();
    expect(requestNavigation("other")).toBe(false);
    const dialog = screen.getByRole("dialog");
    expect(dialog).toHaveAttribute("aria-modal", "true");
    expect(dialog).toHaveTextContent("Save your changes before switching skills?");
    await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(path()).toBe(skillRoute(PATH));
    expect(nameInput()).toHaveValue("pdf!");
  });

  it("Discard goes to the skill that was asked for", async () => {
    const user = await dirtyPane();
    requestNavigation("/x/50%-off/SKILL.md");
    await user.click(screen.getByRole("button", { name: "Discard" }));
    expect(path()).toBe("/skills/%2Fx%2F50%25-off%2FSKILL.md");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("Discard on the shown skill itself restores its saved text", async () => {
    const user = await dirtyPane();
    requestNavigation(PATH);
    await user.click(screen.getByRole("button", { name: "Discard" }));
    expect(nameInput()).toHaveValue("pdf");
    expect(screen.queryByText("unsaved")).not.toBeInTheDocument();
  });

  it.each<[string, (user: ReturnType<typeof userEvent.setup>) => Promise<void>]>([
    ["its Save button", (user) => user.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Save" }))],
    ["Ctrl+S", (user) => user.keyboard("{Control>}s{/Control}")],
  ])("%s saves and switches, and stays when the save fails", async (_, pressSave) => {
    const user = await dirtyPane();
    const failing = () => {
      throw "no";
    };
    shell.current!.handlers.save_skill = failing;
    requestNavigation("other");
    await pressSave(user);
    await waitFor(() => expect(screen.getByText("Failed to save")).toBeInTheDocument());
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(path()).toBe(skillRoute(PATH));
    shell.current!.handlers.save_skill = () => null;
    await pressSave(user);
    await waitFor(() => expect(path()).toBe(skillRoute("other")));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(shell.current!.callsOf("save_skill")).toHaveLength(2);
  });

  it("objects to unloading while dirty inside the shell", async () => {
    const event = () => new Event("beforeunload", { cancelable: true });
    openInShell(pdf());
    await loaded();
    const clean = event();
    window.dispatchEvent(clean);
    expect(clean.defaultPrevented).toBe(false);
    fireEvent.change(nameInput(), { target: { value: "q" } });
    const dirty = event();
    window.dispatchEvent(dirty);
    expect(dirty.defaultPrevented).toBe(true);
  });
});

describe("more actions", () => {
  const destinations = [
    { id: "Claude Code", label: "Claude Code", kind: "tool", path: "/h/.claude/skills", available: true },
    { id: "Cursor", label: "Cursor", kind: "tool", path: "/h/.cursor/skills", available: false },
    { id: "folder:/p", label: "p", kind: "folder", path: "/p/.agents/skills", available: true },
  ];

  async function openMenu() {
    const user = openInShell(pdf(), TEXT, {
      move_skill: () => "/moved",
      remove_skill: () => null,
      "shell:opener.reveal": () => null,
    });
    act(() => useAppStore.setState({ destinations }));
    await loaded();
    const button = screen.getByRole("button", { name: "More actions" });
    await user.click(button);
    expect(button).toHaveAttribute("aria-expanded", "true");
    return user;
  }

  it("lists the available destinations by group and moves or duplicates to the chosen one", async () => {
    const user = await openMenu();
    const select = screen.getByRole("combobox", { name: "Move skill to a project folder" });
    expect(within(select).getAllByRole("option").map((o) => o.textContent)).toEqual(["Move to…", "Claude Code", "p"]);
    expect(within(select).getAllByRole("group").map((g) => g.getAttribute("label"))).toEqual(["Tools", "Projects"]);
    await user.selectOptions(select, "folder:/p");
    expect(shell.current!.callsOf("move_skill")).toEqual([{ source: PATH, destination: "folder:/p", duplicate: false }]);
    expect(screen.queryByTestId("more-actions-menu")).not.toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "More actions" }));
    await user.click(screen.getByRole("button", { name: "Duplicate" }));
    const again = screen.getByRole("combobox", { name: "Move skill to a project folder" });
    expect(again).toHaveValue("");
    expect(within(again).getAllByRole("option")[0]).toHaveTextContent("Duplicate to…");
    await user.selectOptions(again, "Claude Code");
    expect(shell.current!.callsOf("move_skill")[1]).toEqual({ source: PATH, destination: "Claude Code", duplicate: true });
  });

  it("reveals the folder that holds the skill's folder", async () => {
    const user = await openMenu();
    await user.click(screen.getByRole("button", { name: "Open archived files folder" }));
    expect(shell.current!.callsOf("shell:opener.reveal")).toEqual([{ paths: ["/home/u/.agents/skills"] }]);
    expect(screen.queryByTestId("more-actions-menu")).not.toBeInTheDocument();
  });

  it("removes with a ZIP copy and shows the empty state once the skill is gone", async () => {
    const user = await openMenu();
    await user.click(screen.getByRole("button", { name: "Remove" }));
    const dialog = screen.getByRole("dialog");
    expect(dialog).toHaveTextContent("Remove this skill?");
    await user.click(within(dialog).getByRole("checkbox", { name: "Save a ZIP copy before removing?" }));
    shell.current!.handlers.scan_skills = () => [];
    await user.click(within(dialog).getByRole("button", { name: "Remove" }));
    expect(shell.current!.callsOf("remove_skill")).toEqual([{ path: PATH, archive: true }]);
    await waitFor(() => expect(screen.getByText("Select a skill")).toBeInTheDocument());
    expect(useAppStore.getState().toast).toBe("Skill arquivada e removida ✓");
  });

  it("shows the success line while the skill is still listed, then closes", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const user = await openMenu();
      const answer = deferred();
      shell.current!.handlers.remove_skill = () => answer.promise;
      await user.click(screen.getByRole("button", { name: "Remove" }));
      await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Remove" }));
      expect(within(screen.getByRole("dialog")).getByRole("button", { name: "Removing…" })).toBeDisabled();
      await act(async () => answer.resolve(null));
      expect(await within(screen.getByRole("dialog")).findByRole("status")).toHaveTextContent("Skill removed ✓");
      await act(async () => {
        await vi.advanceTimersByTimeAsync(900);
      });
      expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    } finally {
      vi.useRealTimers();
    }
  });

  it("keeps the dialog open with a retry hint when removing fails", async () => {
    const user = await openMenu();
    shell.current!.handlers.remove_skill = () => {
      throw "busy";
    };
    await user.click(screen.getByRole("button", { name: "Remove" }));
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Remove" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Error removing: tente novamente");
    expect(useAppStore.getState().toast).toBe("Erro ao remover: busy");
    expect(shell.current!.callsOf("scan_skills")).toHaveLength(0);
  });
});

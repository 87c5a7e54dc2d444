import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { I18nProvider } from "../../i18n";
import { deferred, installFakeShell } from "../../lib/fakeShell";
import { freshStoreAndShell } from "./testSetup";
import { useAppStore, type UiSkill } from "../../store";
import { makeSkill } from "../list/skillFixture";
import { SkillEditor, type BodyView } from "./SkillEditor";

const PATH = "/home/u/.agents/skills/pdf/SKILL.md";
const shell = freshStoreAndShell();

const entry = (relPath: string, isDir = false, sizeBytes = 10) => ({
  name: relPath.split("/").pop(),
  relPath,
  isDir,
  sizeBytes,
  mtimeMs: Date.now() - 7_200_000,
});

function Harness({ skill, demo, start, initialBody }: { skill: UiSkill; demo: boolean; start: BodyView; initialBody: string }) {
  const [view, setView] = useState<BodyView>(start);
  const [body, setBody] = useState(initialBody);
  return <SkillEditor skill={skill} body={body} onBodyChange={setBody} view={view} onViewChange={setView} demo={demo} />;
}

function renderEditor({ start = "files" as BodyView, demo = false, body = "# Title\n", content = "" } = {}) {
  const skill = makeSkill({ name: "pdf", path: PATH, content });
  const user = userEvent.setup();
  render(
    <I18nProvider>
      <Harness skill={skill} demo={demo} start={start} initialBody={body} />
    </I18nProvider>,
  );
  return user;
}

const fileRows = () => screen.getAllByRole("button").filter((b) => b.getAttribute("tabindex") === "0");

describe("files view", () => {
  it("draws folders first, children indented, and the breadcrumb of the skill folder", async () => {
    shell.current = installFakeShell({
      list_skill_files: () => [entry("scripts", true), entry("scripts/run.sh"), entry("SKILL.md", false, 2048), entry("a.txt")],
    });
    renderEditor();
    expect(screen.getByText("…")).toBeInTheDocument();
    const run = await screen.findByText("run.sh");
    expect(shell.current!.callsOf("list_skill_files")).toEqual([{ path: PATH }]);
    const names = [...screen.getByTestId("files-view").querySelectorAll(".font-mono.text-\\[12px\\]")].map((n) => n.textContent);
    expect(names).toEqual(["scripts", "run.sh", "a.txt", "SKILL.md"]);
    expect(run.closest("[role=button]")).toHaveStyle({ paddingLeft: "26px" });
    expect(screen.getByText("scripts").parentElement).not.toHaveAttribute("role");
    const crumbs = screen.getByRole("navigation", { name: "File location" });
    expect(within(crumbs).getByText("/home")).toBeInTheDocument();
    expect(within(crumbs).getByText("pdf")).toHaveAttribute("title", "/home/u/.agents/skills/pdf");
  });

  it("selects a file by press or keyboard and opens it externally with its full path", async () => {
    shell.current = installFakeShell({
      list_skill_files: () => [entry("scripts/run.sh"), entry("a.txt", false, 3000)],
      "shell:opener.open_path": () => null,
    });
    const user = renderEditor();
    await screen.findByText("run.sh");
    expect(screen.getByText("Select a file to inspect its metadata and open it externally.")).toBeInTheDocument();
    const [run, a] = fileRows();
    expect(fireEvent.keyDown(a, { key: " " })).toBe(false);
    expect(screen.getByText("3 KB", { selector: "aside *" })).toBeInTheDocument();
    fireEvent.keyDown(run, { key: "Enter" });
    expect(screen.getByText("scripts/run.sh")).toBeInTheDocument();
    expect(screen.getByText("2h")).toBeInTheDocument();
    await user.click(within(screen.getByRole("complementary")).getByRole("button", { name: "Open file externally" }));
    await user.click(within(a).getByRole("button", { name: "Open file externally" }));
    expect(shell.current!.callsOf("shell:opener.open_path")).toEqual([
      { path: "/home/u/.agents/skills/pdf/scripts/run.sh" },
      { path: "/home/u/.agents/skills/pdf/a.txt" },
    ]);
    expect(screen.getByText("a.txt", { selector: "aside *" })).toBeInTheDocument();
  });

  it("shows the empty line when the listing is refused", async () => {
    shell.current = installFakeShell({
      list_skill_files: () => {
        throw "Path not allowed";
      },
    });
    renderEditor();
    expect(await screen.findByText("No extra files in this skill folder.")).toBeInTheDocument();
    expect(useAppStore.getState().toast).toBeNull();
  });

  it("sends nothing in demo mode", () => {
    shell.current = installFakeShell({});
    renderEditor({ demo: true });
    expect(screen.getByText("File listing is not available in demo mode.")).toBeInTheDocument();
    expect(shell.current!.calls).toEqual([]);
  });

  it("drops an answer that arrives after leaving the view, and asks again on return", async () => {
    const late = deferred();
    shell.current = installFakeShell({ list_skill_files: () => late.promise });
    const user = renderEditor();
    await user.click(screen.getByRole("button", { name: "Preview" }));
    await act(async () => late.resolve([entry("late.txt")]));
    shell.current!.handlers.list_skill_files = () => [entry("fresh.txt")];
    await user.click(screen.getByRole("button", { name: "Files" }));
    expect(await screen.findByText("fresh.txt")).toBeInTheDocument();
    expect(screen.queryByText("late.txt")).not.toBeInTheDocument();
    expect(shell.current!.callsOf("list_skill_files")).toHaveLength(2);
  });
});

describe("preview and editor", () => {
  it("renders GitHub-flavoured Markdown and follows the edited body", async () => {
    const user = renderEditor({ start: "editor", body: "# Title\n" });
    const editor = screen.getByRole("textbox", { name: "Editor" });
    expect(editor).toHaveAttribute("spellcheck", "false");
    await user.type(editor, "x");
    expect(editor).toHaveValue("# Title\nx");
    fireEvent.change(editor, { target: { value: "# Title\n- [x] done\n\n~~old~~" } });
    expect(editor).toHaveValue("# Title\n- [x] done\n\n~~old~~");
    await user.click(screen.getByRole("button", { name: "Preview" }));
    const preview = screen.getByTestId("body-preview");
    expect(within(preview).getByRole("heading", { name: "Title" })).toBeInTheDocument();
    expect(within(preview).getByRole("checkbox")).toBeChecked();
    expect(preview.querySelector(".md-body del")).toHaveTextContent("old");
  });

  it("ignores presses on relative links, which would load the page at an unknown path", () => {
    renderEditor({ start: "preview", body: "[ref](reference.md) [up](/etc/x) [note](#user-content-fn-1) [web](https://example.com)" });
    const press = (name: string) => fireEvent.click(screen.getByRole("link", { name }));
    expect(press("ref")).toBe(false);
    expect(press("up")).toBe(false);
    expect(press("note")).toBe(true);
    expect(press("web")).toBe(true);
  });

  it("shows the empty caption for a body of white space", () => {
    renderEditor({ start: "preview", body: " \n\t\n" });
    expect(screen.getByText("Empty document.")).toBeInTheDocument();
  });

  it("copies the record's text as last loaded and confirms at once, even an empty one", async () => {
    const user = renderEditor({ start: "preview", content: "" });
    const writeText = vi.fn(() => Promise.reject(new Error("denied")));
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    await user.click(screen.getByRole("button", { name: "Copy content" }));
    expect(writeText).toHaveBeenCalledWith("");
    expect(useAppStore.getState().toast).toBe("Conteúdo copiado ✓");
  });
});

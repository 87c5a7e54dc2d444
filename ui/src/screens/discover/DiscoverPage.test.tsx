import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { deferred, installFakeShell, type FakeShell } from "../../lib/fakeShell";
import { useAppStore, type Destination } from "../../store";
import { renderWithRoute } from "../list/renderWithRoute";
import { DiscoverPage } from "./DiscoverPage";

const initial = useAppStore.getState();
const AGENTS = "/h/.agents/skills";

const hit = (owner: string, name: string, installs = 1200) => ({ id: `${owner}/skills/${name}`, name, installs, source: `${owner}/skills` });
const PDF = hit("acme", "pdf", 48210);
const DOCX = hit("acme", "docx", 999);

function record(name: string, path: string) {
  return { id: path, name, description: "", version: "", tools: ["Global"], path, mtime_ms: 1, size_bytes: 10, content: "" };
}

const md = (content: string, files: { path: string; content: string }[] = []) => ({
  content,
  source_url: "https://github.com/acme/skills/tree/main/pdf",
  files,
});

let shell: FakeShell;
let disk: ReturnType<typeof record>[];
let view: ReturnType<typeof renderWithRoute>;

function setup(
  handlers: Record<string, (args: Record<string, unknown>) => unknown> = {},
  path = "/discover",
  destinations: Destination[] = [{ id: "Global", label: "Global", kind: "global", path: AGENTS, available: true }],
) {
  shell = installFakeShell({
    search_skills: () => [PDF, DOCX],
    fetch_skill_md: () => md("---\nname: pdf\n---\nbody"),
    install_skill: (args) => `${AGENTS}/${args.name as string}/SKILL.md`,
    scan_skills: () => disk,
    get_custom_folders: () => [],
    ...handlers,
  });
  useAppStore.setState({ destinations });
  const user = userEvent.setup();
  view = renderWithRoute(<DiscoverPage />, path);
  return user;
}

async function searchFor(user: ReturnType<typeof userEvent.setup>, text: string) {
  await user.type(screen.getByRole("textbox"), text);
  await user.click(screen.getByRole("button", { name: "Search" }));
}

const resultRow = (name: string) => screen.getAllByRole("button").find((b) => b.classList.contains("skill-row") && b.textContent?.startsWith(name))!;
const installButton = () => screen.getByRole("button", { name: /^(Install|Installing…|Installed)$/ });

beforeEach(() => {
  localStorage.clear();
  useAppStore.setState(initial, true);
  disk = [];
});

afterEach(() => shell?.uninstall());

describe("DiscoverPage", () => {
  it("searches the trimmed text, ignores a blank one and quotes the query in the result line", async () => {
    const user = setup();
    expect(screen.getByText("Suggestions to get started")).toBeInTheDocument();
    expect(screen.getByRole("textbox")).toHaveFocus();
    await user.type(screen.getByRole("textbox"), "   ");
    expect(screen.getByRole("button", { name: "Search" })).toBeDisabled();
    await user.keyboard("{Enter}");
    expect(shell.callsOf("search_skills")).toEqual([]);

    await user.type(screen.getByRole("textbox"), "pdf  {Enter}");
    expect(await screen.findByText("2 results for “pdf”")).toBeInTheDocument();
    expect(shell.callsOf("search_skills")).toEqual([{ query: "pdf" }]);
    expect(resultRow("pdf")).toHaveTextContent("pdf48.2kacme/skills");
    expect(screen.getByText("Select a result to preview it")).toBeInTheDocument();
    expect(screen.queryByText("Suggestions to get started")).toBeNull();
  });

  it.each([
    ["an empty answer", () => [], "0 results for “zzz”", null],
    ["a rejection", () => Promise.reject("Host recusado: x"), null, "Host recusado: x"],
  ])("shows %s of a search", async (_name, answer, line, failure) => {
    const user = setup({ search_skills: answer });
    await searchFor(user, "zzz");
    if (line) expect(await screen.findByText(line)).toBeInTheDocument();
    if (failure) {
      const alert = await screen.findByRole("alert");
      expect(alert).toHaveTextContent("Search failed");
      expect(alert).toHaveTextContent(failure);
    }
  });

  it("previews a suggestion as the one result of an empty query", async () => {
    const user = setup();
    await user.click(screen.getByRole("button", { name: /frontend-design/ }));
    expect(await screen.findByText("1 result for “”")).toBeInTheDocument();
    expect(shell.callsOf("fetch_skill_md")).toEqual([{ id: "anthropics/skills/frontend-design" }]);
    expect(await screen.findByText(/body/)).toBeInTheDocument();
  });

  it("opens an installed skill named alike in another letter case instead of previewing it", async () => {
    const path = `${AGENTS}/pdf/SKILL.md`;
    useAppStore.setState({ skills: [{ id: path, name: "PDF", description: "", version: "", tools: ["global"], path, mtimeMs: 1, sizeBytes: 10, content: "" }] });
    const user = setup();
    await searchFor(user, "pdf");
    await user.click(await screen.findByRole("button", { name: /^pdf/ }));
    expect(screen.getByTestId("path")).toHaveTextContent(`/skills/${encodeURIComponent(`${AGENTS}/pdf/SKILL.md`)}`);
    expect(shell.callsOf("fetch_skill_md")).toEqual([]);
  });

  it("shows download progress only for the selected id, and stops listening when left", async () => {
    const answer = deferred();
    const user = setup({
      fetch_skill_md: (args) => {
        // The back end may report a file before the page has rendered the selection.
        if (args.id === PDF.id) shell.emit("discover-download-progress", { current: 1, id: PDF.id, total: 10 });
        return answer.promise;
      },
    });
    await searchFor(user, "pdf");
    await user.click(resultRow("docx"));
    const spinner = (await screen.findByText("skills.sh")).closest("[data-testid=discover-page]")!.querySelector("[role=status]")!;
    expect(spinner).toHaveTextContent(/^$/);
    await user.click(resultRow("pdf"));
    expect(spinner).toHaveTextContent("1/10");
    act(() => shell.emit("discover-download-progress", { current: 4, id: DOCX.id, total: 9 }));
    expect(spinner).toHaveTextContent("1/10");
    act(() => shell.emit("discover-download-progress", { current: 3, id: PDF.id, total: 10 }));
    expect(spinner).toHaveTextContent("3/10");
    await act(async () => answer.resolve(md("x", [{ path: "a.py", content: "12345" }, { path: "b.md", content: "ab" }])));
    expect(screen.getByText("8 B · 3 files")).toHaveAttribute("title", "Total download size (SKILL.md + assets)");
    expect(screen.getByText("0 tokens")).toBeInTheDocument();
    expect(shell.listenerCount("discover-download-progress")).toBe(1);
    view.unmount();
    expect(shell.listenerCount("discover-download-progress")).toBe(0);
  });

  it("keeps the later of two overlapping previews and installs its text", async () => {
    const first = deferred();
    const second = deferred();
    const user = setup({ fetch_skill_md: (args) => (args.id === PDF.id ? first.promise : second.promise) });
    await searchFor(user, "pdf");
    await user.click(await screen.findByRole("button", { name: /^pdf/ }));
    await user.click(resultRow("docx"));
    await act(async () => second.resolve(md("docx text", [{ path: "r.txt", content: "r" }])));
    await act(async () => first.resolve(md("pdf text")));
    expect(screen.getByText("docx text")).toBeInTheDocument();
    expect(screen.queryByText("pdf text")).toBeNull();
    await user.click(installButton());
    await waitFor(() => expect(shell.callsOf("install_skill")).toHaveLength(1));
    expect(shell.callsOf("install_skill")[0]).toEqual({ dest: "Global", name: "docx", content: "docx text", files: [{ path: "r.txt", content: "r" }] });
  });

  it("installs, rescans, names the destination id in the toast and then warns of the new copy", async () => {
    const folder: Destination = { id: "folder:/work/proj", label: "proj", kind: "folder", path: "/work/proj/.agents/skills", available: true };
    const user = setup(
      {
        install_skill: () => {
          disk = [record("pdf", `${folder.path}/pdf/SKILL.md`)];
          return `${folder.path}/pdf/SKILL.md`;
        },
      },
      "/discover",
      [{ id: "Global", label: "Global", kind: "global", path: AGENTS, available: true }, folder, { id: "Amp", label: "Amp", kind: "tool", path: "/h/.config/amp/skills", available: false }],
    );
    await searchFor(user, "pdf");
    await user.click(await screen.findByRole("button", { name: /^pdf/ }));
    const group = await screen.findByRole("group", { name: "Install to" });
    expect(within(group).getAllByRole("button").map((b) => b.textContent)).toEqual(["Global", "proj"]);
    await user.click(within(group).getByRole("button", { name: "proj" }));
    expect(within(group).getByRole("button", { name: "proj" })).toHaveAttribute("aria-pressed", "true");
    await user.click(installButton());
    await waitFor(() => expect(useAppStore.getState().toast).toBe("“pdf” installed to folder:/work/proj"));
    expect(shell.callsOf("install_skill")[0].dest).toBe("folder:/work/proj");
    expect(installButton()).toHaveTextContent("Installed");
    expect(installButton()).toBeDisabled();
    expect(screen.getByText(`✓ ${folder.path}/pdf/SKILL.md`)).toBeInTheDocument();
    expect(screen.getByText(/Already installed in this destination/)).toHaveTextContent(`${folder.path}/pdf/SKILL.md`);
    await user.click(within(group).getByRole("button", { name: "Global" }));
    expect(installButton()).toHaveTextContent("Installed");
    expect(installButton()).toBeDisabled();
    await user.click(screen.getByRole("button", { name: "View installed skill" }));
    expect(screen.getByTestId("path")).toHaveTextContent(`/skills/${encodeURIComponent(`${folder.path}/pdf/SKILL.md`)}`);
  });

  it("installs into Global with no destination offered, and shows a refusal under the bar", async () => {
    const user = setup(
      {
        install_skill: () => {
          throw "Destino já existe";
        },
      },
      "/discover",
      [],
    );
    await searchFor(user, "pdf");
    await user.click(await screen.findByRole("button", { name: /^pdf/ }));
    const group = await screen.findByRole("group", { name: "Install to" });
    expect(within(group).queryAllByRole("button")).toEqual([]);
    await user.click(installButton());
    expect(await screen.findByText("Destino já existe")).toBeInTheDocument();
    expect(shell.callsOf("install_skill")[0].dest).toBe("Global");
    expect(installButton()).toHaveTextContent("Install");
    expect(installButton()).toBeEnabled();
  });

  it("shows a refused preview in place of the text, without the install bar", async () => {
    const user = setup({ fetch_skill_md: () => Promise.reject("Nenhum SKILL.md encontrado") });
    await searchFor(user, "pdf");
    await user.click(await screen.findByRole("button", { name: /^pdf/ }));
    expect(await screen.findByText("Nenhum SKILL.md encontrado")).toBeInTheDocument();
    expect(screen.queryByRole("group", { name: "Install to" })).toBeNull();
  });

  it("searches q and previews the first hit when sel is set in the address", async () => {
    setup({}, "/discover?q=pdf&sel=1");
    expect(await screen.findByText("2 results for “pdf”")).toBeInTheDocument();
    await waitFor(() => expect(shell.callsOf("fetch_skill_md")).toEqual([{ id: PDF.id }]));
    expect(screen.getByRole("textbox")).toHaveValue("pdf");
    expect(shell.callsOf("search_skills")).toEqual([{ query: "pdf" }]);
  });

  it("works on sample data outside the shell", async () => {
    const user = userEvent.setup();
    renderWithRoute(<DiscoverPage />, "/discover");
    expect(screen.getByText("skills.sh public catalog · demo")).toBeInTheDocument();
    await searchFor(user, "anything");
    expect(await screen.findByText("6 results for “anything”")).toBeInTheDocument();
    await user.click(resultRow("docx"));
    const group = await screen.findByRole("group", { name: "Install to" });
    expect(within(group).getByRole("button", { name: "Global" })).toHaveAttribute("title", "~/.agents/skills");
    await user.click(installButton());
    expect(await screen.findByText("✓ ~/.agents/skills/docx/SKILL.md (demo)")).toBeInTheDocument();
  });
});

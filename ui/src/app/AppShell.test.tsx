import { act, render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { I18nProvider } from "../i18n";
import { installFakeShell, type FakeShell } from "../lib/fakeShell";
import { useAppStore } from "../store";
import { AppRoutes } from "./AppRoutes";
import { skillIdFromPath, skillRoute } from "./routeSkillId";

const initial = useAppStore.getState();
let shell: FakeShell | undefined;

function renderAt(path: string) {
  return render(
    <I18nProvider>
      <MemoryRouter initialEntries={[path]}>
        <AppRoutes />
      </MemoryRouter>
    </I18nProvider>,
  );
}

function fakeBackEnd(): FakeShell {
  return installFakeShell({
    scan_skills: () => [],
    get_custom_folders: () => [],
    diagnose_inventory: () => ({ total_skills: 0, total_bytes: 0, issues: [], orphans: [] }),
    list_destinations: () => [],
    watch_skills: () => null,
  });
}

const count = (cmd: string) => shell!.callsOf(cmd).length;

async function flush(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

beforeEach(() => {
  localStorage.clear();
  useAppStore.setState(initial, true);
});

afterEach(() => {
  shell?.uninstall();
  shell = undefined;
  vi.useRealTimers();
});

describe("AppShell start", () => {
  it("starts the three loads, then watches and listens for changes", async () => {
    vi.useFakeTimers();
    shell = fakeBackEnd();
    renderAt("/");
    await flush();
    expect(shell.calls.slice(0, 4).map((c) => c.cmd)).toEqual([
      "scan_skills",
      "get_custom_folders",
      "diagnose_inventory",
      "list_destinations",
    ]);
    expect(shell.callsOf("watch_skills")).toEqual([{}]);
    expect(shell.listenerCount("skills-changed")).toBe(1);
  });

  it("turns five change events 100 ms apart into one scan and one diagnosis 350 ms after the last", async () => {
    vi.useFakeTimers();
    shell = fakeBackEnd();
    renderAt("/");
    await flush();
    for (let i = 0; i < 5; i++) {
      shell.emit("skills-changed", null);
      await flush(100);
    }
    expect([count("scan_skills"), count("diagnose_inventory")]).toEqual([1, 1]);
    await flush(249);
    expect(count("scan_skills")).toBe(1);
    await flush(1);
    expect([count("scan_skills"), count("diagnose_inventory"), count("list_destinations")]).toEqual([2, 2, 1]);
  });

  it("stays without refresh, silently, when the watch is refused", async () => {
    vi.useFakeTimers();
    shell = fakeBackEnd();
    shell.handlers.watch_skills = () => {
      throw "recusado";
    };
    renderAt("/");
    await flush();
    expect(shell.listenerCount("skills-changed")).toBe(0);
    expect(useAppStore.getState().toast).toBeNull();
  });

  it("cancels the pending refresh and unsubscribes when taken down", async () => {
    vi.useFakeTimers();
    shell = fakeBackEnd();
    const view = renderAt("/");
    await flush();
    shell.emit("skills-changed", null);
    view.unmount();
    await flush(1000);
    expect(count("scan_skills")).toBe(1);
    expect(shell.listenerCount("skills-changed")).toBe(0);
  });

  it("sends nothing outside the shell and shows the samples", async () => {
    renderAt("/");
    expect(useAppStore.getState()).toMatchObject({ demo: true, loading: false });
    expect(useAppStore.getState().skills).toHaveLength(22);
  });
});

describe("live region", () => {
  it("announces a refresh politely, then an error as an alert, then nothing", async () => {
    renderAt("/");
    const region = () => document.getElementById("live-region")!;
    act(() => useAppStore.setState({ refreshing: true, scanError: null }));
    expect(region()).toHaveAttribute("role", "status");
    expect(region()).toHaveTextContent("Atualizando skills…");
    act(() => useAppStore.setState({ refreshing: true, scanError: "Falha no scan" }));
    expect(region()).toHaveAttribute("role", "alert");
    expect(region()).toHaveTextContent("Falha no scan");
    // A rejection without text is still a failure, not a refresh.
    act(() => useAppStore.setState({ refreshing: true, scanError: "" }));
    expect(region()).toHaveAttribute("role", "alert");
    expect(region().textContent).toBe("");
    act(() => useAppStore.setState({ refreshing: false, scanError: null }));
    expect(region()).toHaveAttribute("role", "status");
    expect(region().textContent).toBe("");
  });
});

describe("toast", () => {
  it("shows the store's toast as a polite status", () => {
    renderAt("/");
    act(() => useAppStore.getState().showToast("Skill salva ✓"));
    expect(screen.getByText("Skill salva ✓")).toHaveAttribute("role", "status");
  });
});

describe("routes", () => {
  it("shows nothing at all on a path outside the table", () => {
    const { container } = renderAt("/nowhere");
    expect(container).toBeEmptyDOMElement();
  });

  it.each([
    ["/discover", "discover-page"],
    ["/hygiene", "hygiene-page"],
    ["/", "skill-detail"],
  ])("shows %s in the frame", (path, testId) => {
    const { container } = renderAt(path);
    expect(container.querySelector(".app-window main")).toContainElement(screen.getByTestId(testId));
  });

  it("opens a skill whose id holds slashes and percent signs", async () => {
    const id = "/home/u/.agents/skills/50%-off/a%2Fb/SKILL.md";
    shell = fakeBackEnd();
    shell.handlers.scan_skills = () => [{ id, name: "percent-skill", path: id, tools: ["Global"] }];
    expect(skillRoute(id)).toBe("/skills/%2Fhome%2Fu%2F.agents%2Fskills%2F50%25-off%2Fa%252Fb%2FSKILL.md");
    expect(skillIdFromPath(skillRoute(id))).toBe(id);
    renderAt(skillRoute(id));
    const detail = screen.getByTestId("skill-detail");
    expect((await within(detail).findAllByText("percent-skill")).length).toBeGreaterThan(0);
  });
});

import { act, fireEvent, getDefaultNormalizer, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useAppStore } from "../../store";
import { makeSkill } from "../list/skillFixture";
import { renderWithRoute } from "../list/renderWithRoute";
import { OPEN_SPOTLIGHT_EVENT, Spotlight } from "./Spotlight";

const initial = useAppStore.getState();
const twenty = Array.from({ length: 20 }, (_, i) =>
  makeSkill({ name: `skill-${String(i).padStart(2, "0")}`, description: i === 3 ? "" : `Does thing ${i}` }),
);

function setup(skills = twenty) {
  useAppStore.setState({ ...initial, skills, loading: false }, true);
  const user = userEvent.setup();
  renderWithRoute(
    <>
      <button type="button">outside</button>
      <Spotlight />
    </>,
  );
  return user;
}

const input = () => screen.getByRole("combobox");
const options = () => screen.queryAllByRole("option");
const selected = () => options().findIndex((o) => o.getAttribute("aria-selected") === "true");

async function openWithEvent() {
  act(() => {
    window.dispatchEvent(new CustomEvent(OPEN_SPOTLIGHT_EVENT));
  });
  await waitFor(() => expect(input()).toHaveFocus());
}

beforeEach(() => localStorage.clear());

describe("Spotlight", () => {
  it("renders nothing until opened, then focuses its input with the stored query", async () => {
    setup();
    useAppStore.setState({ query: "skill-1" });
    expect(screen.queryByRole("dialog")).toBeNull();
    await openWithEvent();
    expect(input()).toHaveValue("skill-1");
    expect(screen.getByRole("dialog")).toHaveAttribute("aria-modal", "true");
  });

  it("toggles with Ctrl+K and Cmd+K, also from inside a text field", async () => {
    const user = setup();
    const field = document.createElement("input");
    document.body.append(field);
    field.focus();
    await user.keyboard("{Control>}k{/Control}");
    await waitFor(() => expect(input()).toHaveFocus());
    await user.keyboard("{Meta>}K{/Meta}");
    expect(screen.queryByRole("dialog")).toBeNull();
    field.remove();
  });

  it("lists the first 8 skills and keeps the highlight inside them", async () => {
    const user = setup();
    await openWithEvent();
    expect(options()).toHaveLength(8);
    expect(selected()).toBe(0);
    for (let i = 0; i < 7; i++) await user.keyboard("{ArrowDown}");
    expect(selected()).toBe(7);
    await user.keyboard("{ArrowDown}");
    expect(selected()).toBe(7);
    expect(input()).toHaveAttribute("aria-activedescendant", "spotlight-result-7");
    for (let i = 0; i < 9; i++) await user.keyboard("{ArrowUp}");
    expect(selected()).toBe(0);
    expect(options()[3]).toHaveTextContent("needs metadata");
  });

  it("narrows as the user types, stores the query and opens the highlighted skill", async () => {
    const odd = makeSkill({ name: "Relatório 50%", path: "/p/a%20b/SKILL.md" });
    const user = setup([...twenty, odd]);
    await openWithEvent();
    await user.clear(input());
    await user.type(input(), "RELATORIO");
    expect(useAppStore.getState().query).toBe("RELATORIO");
    expect(options().map((o) => o.id)).toEqual(["spotlight-result-0"]);
    await user.keyboard("{Enter}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByTestId("path")).toHaveTextContent(`/skills/${encodeURIComponent(odd.id)}`);
  });

  it("shows the text as typed when nothing matches", async () => {
    const user = setup();
    await openWithEvent();
    await user.type(input(), "  zz  q");
    expect(options()).toHaveLength(0);
    expect(input()).not.toHaveAttribute("aria-activedescendant");
    const asTyped = getDefaultNormalizer({ trim: false, collapseWhitespace: false });
    expect(screen.getByText("No results for “  zz  q”", { normalizer: asTyped })).toBeInTheDocument();
  });

  it("keeps Tab inside the box", async () => {
    const user = setup();
    await openWithEvent();
    await user.keyboard("{Shift>}{Tab}{/Shift}");
    expect(options()[7]).toHaveFocus();
    await user.keyboard("{Tab}");
    expect(input()).toHaveFocus();
  });

  it("gives the focus back on Escape and on a press of the backdrop", async () => {
    const user = setup();
    const outside = screen.getByRole("button", { name: "outside" });
    outside.focus();
    await openWithEvent();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    await waitFor(() => expect(outside).toHaveFocus());

    await openWithEvent();
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(screen.queryByRole("dialog")).toBeNull();
    await waitFor(() => expect(outside).toHaveFocus());

    outside.blur();
    await user.keyboard("{Escape}");
    await waitFor(() => expect(outside).toHaveFocus());
  });
});

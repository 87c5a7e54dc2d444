import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import { I18nProvider } from "../../i18n";
import { useAppStore } from "../../store";
import { makeSkill } from "../list/skillFixture";
import { TokenPanel } from "./TokenPanel";

const initial = useAppStore.getState();
const ID = "/s/pdf/SKILL.md";

function renderPanel(id = ID) {
  const user = userEvent.setup();
  const view = render(
    <I18nProvider>
      <TokenPanel skillId={id} usage={{ opens: 7, lastOpened: 0 }} />
    </I18nProvider>,
  );
  return { user, ...view };
}

const input = () => document.getElementById("token-input") as HTMLInputElement;
const stored = () => useAppStore.getState().tokenOverrides[ID];

beforeEach(() => {
  localStorage.clear();
  useAppStore.setState(initial, true);
  useAppStore.setState({ skills: [makeSkill({ name: "pdf", path: ID, sizeBytes: 6000 })] });
});

describe("TokenPanel", () => {
  it("shows the estimate, the file's figures and the openings without an override", () => {
    renderPanel();
    expect(input()).toHaveValue(1500);
    expect(input()).toHaveAttribute("min", "0");
    expect(input()).toHaveAttribute("step", "100");
    expect(screen.getByText("1.5k tokens")).toBeInTheDocument();
    expect(screen.getByText("6 KB")).toBeInTheDocument();
    expect(screen.getByText("7")).toBeInTheDocument();
    expect(screen.queryByText("manually adjusted")).not.toBeInTheDocument();
  });

  it.each([
    ["150.6", 151],
    ["-40", 0],
    ["", 0],
  ])("stores %j as %d and marks the value adjusted", (typed, tokens) => {
    renderPanel();
    fireEvent.change(input(), { target: { value: typed } });
    expect(stored()).toBe(tokens);
    expect(input()).toHaveValue(tokens);
    expect(screen.getByText("manually adjusted")).toBeInTheDocument();
    expect(JSON.parse(localStorage.getItem("corvantis.tokens.v1")!)).toEqual({ [ID]: tokens });
  });

  it("resets to the estimate", async () => {
    useAppStore.getState().setTokens(ID, 0);
    const { user } = renderPanel();
    expect(input()).toHaveValue(0);
    await user.click(screen.getByRole("button", { name: "reset to 1.5k" }));
    expect(ID in useAppStore.getState().tokenOverrides).toBe(false);
    expect(input()).toHaveValue(1500);
  });

  it("renders nothing for an id that no record has", () => {
    const { container } = renderPanel("/gone/SKILL.md");
    expect(container).toBeEmptyDOMElement();
  });
});

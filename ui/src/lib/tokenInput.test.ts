import { describe, expect, it } from "vitest";
import { tokenFigures, tokensFromInput } from "./tokenInput";

describe("tokensFromInput", () => {
  it.each([
    ["150.6", 151],
    ["150.5", 151],
    ["150.4", 150],
    ["-20", 0],
    ["-0.5", 0],
    ["", 0],
    ["  ", 0],
    ["abc", 0],
    ["2500", 2500],
  ])("stores %j as %d", (text, stored) => {
    expect(tokensFromInput(text)).toBe(stored);
  });
});

describe("tokenFigures", () => {
  it("shows the estimate, a quarter of the bytes rounded half up, without an override", () => {
    expect(tokenFigures(10, undefined)).toEqual({ estimate: 3, overridden: false, shown: 3 });
  });

  it("shows the override, even 0, when one is set", () => {
    expect(tokenFigures(4096, 0)).toEqual({ estimate: 1024, overridden: true, shown: 0 });
  });
});

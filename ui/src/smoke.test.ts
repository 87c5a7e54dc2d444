import { describe, expect, it } from "vitest";

describe("test set-up", () => {
  it("runs in a DOM", () => {
    expect(document.createElement("div").tagName).toBe("DIV");
  });
});

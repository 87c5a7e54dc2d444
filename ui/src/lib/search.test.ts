import { foldAccents, normalizeSearchText } from "./search";

describe("normalizeSearchText", () => {
  it.each([
    ["Code_Review", "code review"],
    ["code-review", "code review"],
    ["code review", "code review"],
    ["  a--b__c//d\\\\e  ", "a b c d e"],
    ["tab\tand\n\nnewline", "tab and newline"],
    ["Café Crème", "cafe creme"],
    ["ÉLAN", "elan"],
    ["- _ /", ""],
    ["   ", ""],
  ])("normalises %j to %j", (input, expected) => {
    expect(normalizeSearchText(input)).toBe(expected);
  });
});

describe("foldAccents", () => {
  it("strips accents and letter case but keeps separators and spaces", () => {
    expect(foldAccents("Ação  Rápida_x")).toBe("acao  rapida_x");
  });
});

import { describe, expect, it } from "vitest";
import { estimateTokens, formatAge, formatBytes, formatInstalls, formatTokens, isJustNow } from "./format";

const NOW = Date.parse("2026-09-08T12:00:00Z");
const MIN = 60_000;
const DAY = 86_400_000;

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1536, "2 KB"],
    [1_048_575, "1024 KB"],
    [1_048_576, "1.0 MB"],
    [5_347_738, "5.1 MB"],
  ])("formats %d bytes as %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});

describe("formatTokens", () => {
  it.each([
    [0, "0"],
    [12.6, "13"],
    [999, "999"],
    [1000, "1.0k"],
    [2450, "2.5k"],
    [999_999, "1000.0k"],
    [1_000_000, "1.0M"],
    [12_345_678, "12.3M"],
  ])("formats %d tokens as %s", (count, text) => {
    expect(formatTokens(count)).toBe(text);
  });
});

describe("formatInstalls", () => {
  it.each([
    [0, "0"],
    [999, "999"],
    [1000, "1.0k"],
    [48_210, "48.2k"],
    [2_000_000, "2000.0k"],
  ])("formats %d installs as %s", (count, text) => {
    expect(formatInstalls(count)).toBe(text);
  });
});

describe("estimateTokens", () => {
  it.each([
    [0, 0],
    [6, 2],
    [10, 3],
    [9, 2],
    [4096, 1024],
  ])("estimates %d bytes as %d tokens, halves rounding up", (bytes, tokens) => {
    expect(estimateTokens(bytes)).toBe(tokens);
  });
});

describe("formatAge", () => {
  it.each([
    [59_000, "now", "agora"],
    [-5 * DAY, "now", "agora"],
    [MIN, "1min", "1min"],
    [59 * MIN + 59_000, "59min", "59min"],
    [60 * MIN, "1h", "1h"],
    [23 * 60 * MIN + 59 * MIN, "23h", "23h"],
    [DAY, "1d", "1d"],
    [29 * DAY, "29d", "29d"],
    [30 * DAY, "1mo", "1mes"],
    [359 * DAY, "11mo", "11mes"],
    [360 * DAY, "1y", "1a"],
    [800 * DAY, "2y", "2a"],
  ])("writes an age of %d ms as %s in English and %s in Portuguese", (age, en, pt) => {
    expect(formatAge(NOW - age, "en", NOW)).toBe(en);
    expect(formatAge(NOW - age, "pt-BR", NOW)).toBe(pt);
    expect(isJustNow(NOW - age, NOW)).toBe(en === "now");
  });

  it("speaks English when no language is given", () => {
    expect(formatAge(Date.now() - 30 * DAY)).toBe("1mo");
  });
});

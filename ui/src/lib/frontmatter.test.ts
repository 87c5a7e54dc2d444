import { describe, expect, it } from "vitest";
import {
  frontMatterField,
  parseFrontMatter,
  serializeFrontMatter,
  withFrontMatterField,
  withFrontMatterValue,
  lineBreakOf,
  withLineBreak,
  type FrontMatterRow,
} from "./frontmatter";

const roundTrip = (text: string) => {
  const { rows, body } = parseFrontMatter(text);
  return serializeFrontMatter(rows, body);
};

describe("parseFrontMatter", () => {
  it.each<[string, string, FrontMatterRow[], string]>([
    ["one key row", "---\nname: a\n---\nbody", [{ key: "name", raw: "a" }], "body"],
    [
      "carriage returns, empty line before the body",
      "---\r\nname: a\r\n---\r\n\r\nbody",
      [{ key: "name", raw: "a" }],
      "\r\nbody",
    ],
    ["no block", "# Title\n\ntext", [], "# Title\n\ntext"],
    ["an empty block is no block", "---\n---\nbody", [], "---\n---\nbody"],
    [
      "indented list items continue the row above",
      "---\ntags:\n  - a\n  - b\n---\n",
      [{ key: "tags", raw: "\n  - a\n  - b" }],
      "",
    ],
    [
      "lines before the first key are literal rows",
      "---\n# note\nsee below\n\nname: x\n---\nb",
      [
        { key: "# note", raw: "", literal: true },
        { key: "see below", raw: "", literal: true },
        { key: "name", raw: "x" },
      ],
      "b",
    ],
    [
      "no space, tabs and nothing after the colon",
      "---\nname:x\ndescription:\t\t two words \nversion:\n---\n",
      [
        { key: "name", raw: "x" },
        { key: "description", raw: "two words " },
        { key: "version", raw: "" },
      ],
      "",
    ],
    [
      "a line starting with a colon continues the row above",
      "---\nname: a\n: orphan\n---\n",
      [{ key: "name", raw: "a\n: orphan" }],
      "",
    ],
    ["a closing line without a line break", "---\nname: a\n---", [{ key: "name", raw: "a" }], ""],
  ])("reads %s", (_, text, rows, body) => {
    expect(parseFrontMatter(text)).toEqual({ rows, body });
  });
});

describe("serializeFrontMatter", () => {
  it.each<[string, string, string]>([
    ["puts one empty line between block and body", "---\nname: a\n---\nbody", "---\nname: a\n---\n\nbody"],
    [
      "writes the block with line feeds and keeps the body's carriage returns",
      "---\r\nname: a\r\n---\r\n\r\nbody",
      "---\nname: a\n---\n\n\r\nbody",
    ],
    ["keeps a text without front matter as it was", "just text\r\n", "just text\r\n"],
    ["writes continuation lines back exactly", "---\ntags:\n  - a\n  - b\n---\n", "---\ntags:\n  - a\n  - b\n---\n\n"],
    [
      "keeps literal rows in their place",
      "---\n# note\nsee below\nname: x\n---\nb",
      "---\n# note\nsee below\nname: x\n---\n\nb",
    ],
    ["writes one space after the colon", "---\nname:x\nempty:\n---\n", "---\nname: x\nempty:\n---\n\n"],
    ["drops the body's leading line feeds", "---\nname: a\n---\n\n\n\nbody", "---\nname: a\n---\n\nbody"],
  ])("%s", (_, text, saved) => {
    expect(roundTrip(text)).toBe(saved);
  });

  it("gives the body alone when no row is left", () => {
    expect(serializeFrontMatter([], "\n\nbody")).toBe("\n\nbody");
  });

  it("writes an emptied key as a colon and reads it back as a continuation line", () => {
    const saved = serializeFrontMatter(
      [
        { key: "name", raw: "a" },
        { key: "", raw: "v" },
        { key: "", raw: "" },
      ],
      "b",
    );
    expect(saved).toBe("---\nname: a\n: v\n:\n---\n\nb");
    expect(parseFrontMatter(saved).rows).toEqual([{ key: "name", raw: "a\n: v\n:" }]);
    expect(parseFrontMatter(serializeFrontMatter([{ key: "", raw: "v" }], "")).rows).toEqual([
      { key: ": v", raw: "", literal: true },
    ]);
  });
});

describe("fields", () => {
  const rows: FrontMatterRow[] = [
    { key: "name", raw: "", literal: true },
    { key: "name", raw: "first" },
    { key: "name", raw: "second" },
  ];

  it("reads the first key row of a name, never a literal row", () => {
    expect(frontMatterField(rows, "name")).toBe("first");
    expect(frontMatterField(rows, "version")).toBe("");
  });

  it("sets the first key row, or appends one, without touching the given rows", () => {
    expect(withFrontMatterField(rows, "name", "x").map((r) => r.raw)).toEqual(["", "x", "second"]);
    expect(withFrontMatterField(rows, "version", "")).toEqual([...rows, { key: "version", raw: "" }]);
    expect(rows[1].raw).toBe("first");
  });

  it.each<[string, string, string, string]>([
    ["a one-line value", "---\nname: a\n---\n", "b", "---\nname: b\n---\n\n"],
    [
      "a folded value",
      "---\nname: >\n  Folded Name\ndescription: d\n---\nb\n",
      "New",
      "---\nname: New\ndescription: d\n---\n\nb\n",
    ],
    ["a list that starts on the next line", "---\nname:\n  - a\n---\n", "b", "---\nname: b\n---\n\n"],
    [
      "a literal block with a blank line inside, then a comment",
      "---\nname: |\n  one\n\n  two\n\n# note\nx: 1\n---\n",
      "b",
      "---\nname: b\n\n# note\nx: 1\n---\n\n",
    ],
    ["a comment under the name", "---\nname: a\n# note\nx: 1\n---\n", "b", "---\nname: b\n# note\nx: 1\n---\n\n"],
    ["a list item at the margin", "---\nname: a\n- item\n  more\n---\n", "b", "---\nname: b\n- item\n  more\n---\n\n"],
    ["an emptied value", "---\nname: a\n\nx: 1\n---\n", "", "---\nname:\n\nx: 1\n---\n\n"],
    ["no name row yet", "---\nx: 1\n---\n", "b", "---\nx: 1\nname: b\n---\n\n"],
  ])("replaces the whole value, keeping the lines at the margin under it: %s", (_, text, value, saved) => {
    const { rows, body } = parseFrontMatter(text);
    expect(serializeFrontMatter(withFrontMatterValue(rows, "name", value), body)).toBe(saved);
  });

  it.each<[string, string, "\r\n" | "\n", string, string]>([
    ["every break CR LF", "\r\nline1\r\nline2\r\n", "\r\n", "\nline1\nline2\nZ", "\r\nline1\r\nline2\r\nZ"],
    ["line feeds", "a\nb\n", "\n", "a\nb\nZ", "a\nb\nZ"],
    ["mixed", "a\r\nb\n", "\n", "a\nb\nZ", "a\nb\nZ"],
    ["a lone line feed first", "\na\r\n", "\n", "\na\nZ", "\na\nZ"],
    ["no break", "a", "\n", "a\nZ", "a\nZ"],
  ])("keeps a body's line breaks through an edit: %s", (_, read, lineBreak, typed, saved) => {
    expect(lineBreakOf(read)).toBe(lineBreak);
    expect(withLineBreak(typed, lineBreakOf(read))).toBe(saved);
    expect(withLineBreak(read, lineBreakOf(read))).toBe(read);
  });

  it("puts a new block in front of a text without front matter when a name is typed", () => {
    const { rows: none, body } = parseFrontMatter("---\n---\nbody");
    expect(serializeFrontMatter(withFrontMatterField(none, "name", "n"), body)).toBe("---\nname: n\n---\n\n---\n---\nbody");
  });
});

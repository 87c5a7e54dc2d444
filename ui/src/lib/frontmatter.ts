// The page's own reading and writing of a SKILL.md's "---" block, kept apart
// from the back end's reader. Rows keep every line of the block so that what
// the user did not touch is written back as it was: continuation lines
// (lists, block scalars, blank lines) ride along in the `raw` of the key row
// above them, and lines before the first key survive as literal rows.

export interface FrontMatterRow {
  /** The field name; on a literal row the whole line. */
  key: string;
  /** The value after the colon and its spaces, then any continuation lines. */
  raw: string;
  /** Present and true only on a line before the first key that is no key line. */
  literal?: true;
}

export interface ParsedDocument {
  rows: FrontMatterRow[];
  body: string;
}

const BLOCK = /^---\r?\n([\s\S]*?)\r?\n---\r?\n?([\s\S]*)$/;
const ROW = /^([A-Za-z0-9_.-]+):(?:[ \t]*(.*))?$/;

export function parseFrontMatter(text: string): ParsedDocument {
  const match = BLOCK.exec(text);
  if (!match) return { rows: [], body: text };
  const rows: FrontMatterRow[] = [];
  let seenKey = false;
  for (const line of match[1].split(/\r?\n/)) {
    const row = ROW.exec(line);
    if (row) {
      rows.push({ key: row[1], raw: row[2] ?? "" });
      seenKey = true;
    } else if (seenKey) {
      rows[rows.length - 1].raw += "\n" + line;
    } else if (line.trim() !== "") {
      rows.push({ key: line, raw: "", literal: true });
    }
  }
  return { rows, body: match[2] };
}

function rowLine(row: FrontMatterRow): string {
  if (row.literal) return row.key;
  if (row.raw === "") return `${row.key}:`;
  if (row.raw.startsWith("\n")) return `${row.key}:${row.raw}`;
  return `${row.key}: ${row.raw}`;
}

/** The text to save: the block (when there are rows), one empty line, the body. */
export function serializeFrontMatter(rows: readonly FrontMatterRow[], body: string): string {
  if (rows.length === 0) return body;
  return `---\n${rows.map(rowLine).join("\n")}\n---\n\n${body.replace(/^\n+/, "")}`;
}

/** The `raw` of the first key row named `key`, or "" when there is none. */
export function frontMatterField(rows: readonly FrontMatterRow[], key: string): string {
  return rows.find((r) => !r.literal && r.key === key)?.raw ?? "";
}

/** A copy of `rows` with the first key row named `key` set to `value`, or one appended. */
export function withFrontMatterField(rows: readonly FrontMatterRow[], key: string, value: string): FrontMatterRow[] {
  const at = rows.findIndex((r) => !r.literal && r.key === key);
  if (at < 0) return [...rows, { key, raw: value }];
  return rows.map((r, i) => (i === at ? { ...r, raw: value } : r));
}

/** The first line of a value: all of it that a one-line input can show. */
export function firstLine(raw: string): string {
  const at = raw.indexOf("\n");
  return at < 0 ? raw : raw.slice(0, at);
}

/** A line that stands at the left margin: a comment, a list item, a stray word. */
const atMargin = (line: string) => line.trim() !== "" && !/^[ \t]/.test(line);

/**
 * A copy of `rows` whose key row named `key` holds `value` in place of its
 * whole value, the indented lines that continue it (block-scalar text, an
 * indented list) included. Lines under the value that stand at the left
 * margin (a comment, a stray list item) are no part of it and stay, with
 * everything after them.
 */
export function withFrontMatterValue(rows: readonly FrontMatterRow[], key: string, value: string): FrontMatterRow[] {
  const rest = frontMatterField(rows, key).split("\n").slice(1);
  let end = rest.findIndex(atMargin);
  if (end < 0) end = rest.length;
  let last = end - 1;
  while (last >= 0 && rest[last].trim() === "") last--;
  return withFrontMatterField(rows, key, [value, ...rest.slice(last + 1)].join("\n"));
}

/** "\r\n" when every line break of `text` is a carriage return and a line feed, else "\n". */
export function lineBreakOf(text: string): "\r\n" | "\n" {
  return /\r\n/.test(text) && !/(^|[^\r])\n/.test(text) ? "\r\n" : "\n";
}

/**
 * Text from a text area (whose line breaks are always line feeds) written
 * with `lineBreak`, so an edit keeps the line endings of the text it edits.
 */
export function withLineBreak(text: string, lineBreak: "\r\n" | "\n"): string {
  return lineBreak === "\n" ? text : text.replace(/\r?\n/g, lineBreak);
}

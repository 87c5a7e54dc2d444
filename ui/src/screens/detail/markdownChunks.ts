// Cuts a Markdown text into pieces that render, one by one, exactly as the
// whole text renders, so a long body can be parsed a piece at a time.
//
// A piece begins only where the whole text's top level surely starts a new
// block: after a blank line, at a line that begins at the margin, is not a
// list item (which could carry on a list across the blank line), and lies
// outside a fenced code block and outside an HTML block that a blank line
// does not end. Nothing is cut in a text that may hold a link reference or
// footnote definition ("]:"), since those reach across blocks.

const LIST_ITEM = /^(?:[-+*]|\d{1,9}[.)])(?:[ \t]|$)/;
const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})(.*)$/;
// HTML blocks that a blank line does not end, with what ends them.
const HTML_BLOCKS: readonly [RegExp, RegExp][] = [
  [/^ {0,3}<(?:script|pre|style|textarea)(?:[\s>]|$)/i, /<\/(?:script|pre|style|textarea)>/i],
  [/^ {0,3}<!--/, /-->/],
  [/^ {0,3}<\?/, /\?>/],
  [/^ {0,3}<![A-Za-z]/, />/],
  [/^ {0,3}<!\[CDATA\[/, /\]\]>/],
];

const isBlank = (line: string) => /^[ \t]*$/.test(line);

// Leading spaces; a tab among them counts as deep indentation.
function indentOf(line: string): number {
  const spaces = /^ */.exec(line)![0].length;
  return line[spaces] === "\t" ? 4 : spaces;
}

/**
 * The pieces of `text`, each at least `minLength` characters long where the
 * text allows (the last may be shorter); joined, they give `text` back.
 */
export function markdownChunks(text: string, minLength: number): string[] {
  if (text.includes("]:")) return [text];
  const chunks: string[] = [];
  let start = 0;
  // An open fence. One indented by a few spaces may belong to a list item
  // rather than to the top level; until it closes in a way that holds for
  // both readings, a line that the two readings take differently ends all cutting.
  let fence: { char: string; length: number; indent: number } | null = null;
  let htmlEnd: RegExp | null = null;
  // A line opening with a tag may open an HTML block that runs to the next
  // blank line, or may be plain text: a fence or an HTML block opening
  // before that blank line would read differently, so it ends all cutting.
  let tagLine = false;
  let previousBlank = false;

  for (let offset = 0; offset < text.length; ) {
    const newline = text.indexOf("\n", offset);
    const next = newline === -1 ? text.length : newline + 1;
    const line = text.slice(offset, newline === -1 ? text.length : newline).replace(/\r$/, "");
    const indent = indentOf(line);
    if (fence) {
      const close = /^ {0,3}(`{3,}|~{3,})[ \t]*$/.exec(line);
      if (close && close[1][0] === fence.char && close[1].length >= fence.length) {
        if (indent < fence.indent) break;
        fence = null;
      } else if (!isBlank(line) && indent < fence.indent) {
        break;
      }
    } else if (htmlEnd) {
      if (htmlEnd.test(line)) htmlEnd = null;
    } else if (tagLine && !isBlank(line)) {
      if (FENCE_OPEN.test(line) || HTML_BLOCKS.some(([begins]) => begins.test(line))) break;
    } else {
      if (previousBlank && offset - start >= minLength && /^\S/.test(line) && !LIST_ITEM.test(line)) {
        chunks.push(text.slice(start, offset));
        start = offset;
      }
      const open = FENCE_OPEN.exec(line);
      // A backtick fence's info text holds no backtick; otherwise the line is no fence.
      if (open && !(open[1][0] === "`" && open[2].includes("`"))) {
        fence = { char: open[1][0], length: open[1].length, indent };
      } else {
        const html = HTML_BLOCKS.find(([begins]) => begins.test(line));
        // An indented one may sit in a list item, where a blank line and a
        // line at the margin end it: the two readings part, so cutting stops.
        if (html && indent > 0) break;
        // The end on the opening line itself counts only after the opening.
        if (html && !html[1].test(line.replace(html[0], ""))) htmlEnd = html[1];
        else if (!html) tagLine = /^ {0,3}</.test(line);
      }
    }
    previousBlank = isBlank(line);
    offset = next;
  }
  chunks.push(text.slice(start));
  return chunks;
}

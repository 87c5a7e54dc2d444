import { render, waitFor } from "@testing-library/react";
import { renderToStaticMarkup } from "react-dom/server";
import ReactMarkdown from "react-markdown";
import remarkGfm from "remark-gfm";
import { describe, expect, it, vi } from "vitest";
import { I18nProvider } from "../../i18n";
import { makeSkill } from "../list/skillFixture";
import { SkillEditor } from "./SkillEditor";
import { markdownChunks } from "./markdownChunks";
import { joinPieces, MarkdownPreview, PIECE_LENGTH } from "./MarkdownPreview";

const parses = vi.hoisted(() => ({ count: 0 }));
vi.mock("react-markdown", async (original) => {
  const actual = await original<typeof import("react-markdown")>();
  return {
    ...actual,
    default: (options: Parameters<typeof actual.default>[0]) => {
      parses.count++;
      return actual.default(options);
    },
  };
});

const wholeMarkup = (text: string) =>
  renderToStaticMarkup(<ReactMarkdown remarkPlugins={[remarkGfm]}>{text}</ReactMarkdown>);
const piecewiseMarkup = (pieces: string[]) =>
  renderToStaticMarkup(joinPieces(pieces.map((p) => <ReactMarkdown remarkPlugins={[remarkGfm]}>{p}</ReactMarkdown>)));

const section = (i: number) =>
  [
    `## Step ${i}`,
    `Run \`tool-${i}\` with **care**, see [docs](https://example.com/${i}), ~~old~~ and www.example.org/${i}.`,
    "- tight item\n- another\n  - nested",
    "- [ ] open task\n- [x] done task",
    "| a | b |\n| --- | :-: |\n| 1 | `x` |",
    "> quoted\n> lines",
    "```js\nconst x = 1;\n\n# not a heading\n```",
    "1. one\n\n2. two, a loose list\n\n3. three",
    "    indented code\n\n    more code",
    "Setext title\n---",
    "***",
    "<!-- a comment\n\n# still the comment\n-->",
    "<div>\n*html block*\n</div>",
    "Line with trailing spaces  \nand a break.",
  ].join("\n\n");

// Places where a careless cut would change what renders.
const TRICKY: [string, string][] = [
  ["a rich document", Array.from({ length: 6 }, (_, i) => section(i)).join("\n\n")],
  ["a fence indented in a list item, closed after the list ends", "- item\n  ```\n  code\n\nafter\n\n  ```\n\n# h\n\nend\n"],
  ["a fence indented in a list item, closed inside it", "1. run\n   ```sh\n   ls\n\n   ```\n\n# next\n\ntext\n"],
  ["a longer fence holding a shorter one", "````\n```\n\n# inside\n```\n````\n\n# outside\n"],
  ["a tilde fence holding a backtick one", "~~~\n```\n\n# inside\n~~~\n\n# outside\n"],
  ["a backtick line that is no fence", "```a`b\n\n# heading\n\n```\n\ncode?\n"],
  ["a tag line followed by a fence", "<span>\n```\n\n# in code\n```\n\n# out\n"],
  ["a block tag holding a fence line", "<div>\n```\n</div>\n\n# heading\n\n```\n\n# in code\n"],
  ["an indented comment in a list", "- a\n  <!--\n\n# b\n-->\n\n# c\n"],
  ["a comment closed on its own line", "<!-- one line -->\n\n# heading\n\ntext\n"],
  ["a list continued across blank lines", "- a\n\n- b\n\n* c\n\nparagraph\n\n+ d\n"],
  ["a block quote with a lazy line", "> quote\nlazy\n\n# heading\n"],
  ["a table before a fence line", "| a |\n| - |\n| 1 |\n```\n\n# in code?\n```\n\n# out\n"],
  ["a link reference defined later", "[x][ref]\n\n# h\n\n[ref]: https://example.com\n"],
  ["a footnote", "Text[^1].\n\n# h\n\n[^1]: The note.\n"],
  ["carriage returns", "# a\r\n\r\ntext\r\n\r\n# b\r\n\r\n- x\r\n"],
  ["a script block", "<script>\nlet a;\n\n# x\n</script>\n\n# y\n"],
];

describe("markdown pieces", () => {
  it.each(TRICKY)("%s renders the same cut at every place as whole", (_, text) => {
    const pieces = markdownChunks(text, 1);
    expect(pieces.join("")).toBe(text);
    expect(piecewiseMarkup(pieces)).toBe(wholeMarkup(text));
  });

  it("cuts a long plain document into pieces of about the asked length", () => {
    const text = Array.from({ length: 20 }, (_, i) => section(i)).join("\n\n");
    const pieces = markdownChunks(text, 1000);
    expect(pieces.length).toBeGreaterThan(3);
    expect(pieces.slice(0, -1).every((p) => p.length >= 1000)).toBe(true);
  });

  it("does not cut a text that may define references", () => {
    expect(markdownChunks("# a\n\ntext\n\n[r]: /x\n", 1)).toHaveLength(1);
  });
});

describe("MarkdownPreview", () => {
  const long = Array.from({ length: 50 }, (_, i) => section(i)).join("\n\n");

  it("renders a long body piece by piece into the markup of the whole", async () => {
    expect(markdownChunks(long, PIECE_LENGTH).length).toBeGreaterThan(3);
    const once = render(<ReactMarkdown remarkPlugins={[remarkGfm]}>{long}</ReactMarkdown>);
    const whole = once.container.innerHTML;
    once.unmount();
    const { container } = render(<MarkdownPreview body={long} />);
    await waitFor(() => expect(container.innerHTML).toBe(whole), { timeout: 15_000 });
  }, 30_000);

  it("parses a body once, however often the pane around it renders", () => {
    const body = "# Title\n\nSome *text*.\n";
    const [first, second] = [wholeMarkup(body), wholeMarkup(`${body}More.\n`)];
    const { rerender, container } = render(<MarkdownPreview body={body} />);
    const after = parses.count;
    rerender(<MarkdownPreview body={body} />);
    rerender(<MarkdownPreview body={`${body}`} />);
    expect(parses.count).toBe(after);
    expect(container.innerHTML).toBe(first);
    rerender(<MarkdownPreview body={`${body}More.\n`} />);
    expect(parses.count).toBe(after + 1);
    expect(container.innerHTML).toBe(second);
  });

  it("is not parsed again when the pane renders for an edit elsewhere, such as the name", () => {
    const skill = makeSkill({ name: "doc" });
    const editor = () => (
      <I18nProvider>
        <SkillEditor skill={skill} body={"# Doc\n\ntext\n"} onBodyChange={() => {}} view="preview" onViewChange={() => {}} demo />
      </I18nProvider>
    );
    const { rerender, container } = render(editor());
    const after = parses.count;
    rerender(editor());
    rerender(editor());
    expect(parses.count).toBe(after);
    expect(container.querySelector(".md-body h1")?.textContent).toBe("Doc");
  });
});

// The skill's body rendered as GitHub-flavoured Markdown (react-markdown with
// remark-gfm and nothing else).
//
// Rendering costs about as much as the text is long, so it is done once per
// body text, not on every render of the pane around it: a keystroke in the
// name field leaves it alone. A long body is cut into pieces that render
// exactly as the whole does (markdownChunks) and rendered a few pieces per
// task, the top first, so the window keeps answering while the rest follows.

import { Fragment, memo, useEffect, useState, type ReactElement } from "react";
import Markdown from "react-markdown";
import remarkGfm from "remark-gfm";
import { markdownChunks } from "./markdownChunks";

const REMARK_PLUGINS = [remarkGfm];
/** Characters per piece: a piece takes some tens of milliseconds to parse. */
export const PIECE_LENGTH = 2_000;
/** Time given to rendering pieces in one task; at least one piece is rendered. */
const TASK_BUDGET_MS = 80;
/** Most pieces put into the document at once, bounding the layout that follows. */
const PIECES_PER_ADDITION = 12;
/** Bodies whose pieces are kept, so going back to Preview renders nothing again. */
const KEPT_BODIES = 4;

/** One body's pieces and the elements of those rendered so far, in order. */
interface Rendering {
  pieces: string[];
  elements: ReactElement[];
}

const kept = new Map<string, Rendering>();

function renderingOf(body: string): Rendering {
  let rendering = kept.get(body);
  if (rendering) {
    kept.delete(body);
  } else {
    rendering = { pieces: markdownChunks(body, PIECE_LENGTH), elements: [] };
    if (kept.size >= KEPT_BODIES) kept.delete(kept.keys().next().value!);
  }
  kept.set(body, rendering);
  return rendering;
}

/** Renders further pieces for up to `budgetMs`, at least one; true when all are done. */
export function renderPieces(rendering: Rendering, budgetMs: number): boolean {
  const until = performance.now() + budgetMs;
  const { pieces, elements } = rendering;
  do {
    if (elements.length === pieces.length) break;
    elements.push(Markdown({ children: pieces[elements.length], remarkPlugins: REMARK_PLUGINS }));
  } while (performance.now() < until);
  return elements.length === pieces.length;
}

/**
 * The rendered pieces; the whole text puts a line break between two
 * top-level blocks, and so the same is put between two pieces.
 */
export function joinPieces(elements: readonly ReactElement[]): ReactElement {
  return (
    <>
      {elements.map((element, i) => (
        <Fragment key={i}>
          {i > 0 && "\n"}
          {element}
        </Fragment>
      ))}
    </>
  );
}

/** The Markdown of `body`, without a wrapper of its own. */
export const MarkdownPreview = memo(function MarkdownPreview({ body }: { body: string }) {
  const rendering = renderingOf(body);
  if (rendering.elements.length === 0) renderPieces(rendering, TASK_BUDGET_MS);
  const shown = rendering.elements.length;
  const [, setRendered] = useState(0);

  useEffect(() => {
    if (shown === rendering.pieces.length) return;
    // Each step is a task of its own, so input and the rest of the page come
    // between. Rendered pieces go into the document in growing batches: each
    // addition lays the pane out again, which costs more as the text grows.
    const batch = Math.min(shown, PIECES_PER_ADDITION);
    let timer: ReturnType<typeof setTimeout>;
    const step = () => {
      const done = renderPieces(rendering, TASK_BUDGET_MS);
      if (done || rendering.elements.length - shown >= batch) setRendered(rendering.elements.length);
      else timer = setTimeout(step, 0);
    };
    timer = setTimeout(step, 0);
    return () => clearTimeout(timer);
  }, [rendering, shown]);

  return joinPieces(rendering.elements.slice(0, shown));
});

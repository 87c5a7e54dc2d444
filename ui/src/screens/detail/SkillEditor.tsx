import { Copy } from "lucide-react";
import type { MouseEvent } from "react";
import { SegmentedControl } from "../../components/SegmentedControl";
import { useI18n } from "../../i18n";
import { useAppStore, type UiSkill } from "../../store";
import { FilesView } from "./FilesView";
import { MarkdownPreview } from "./MarkdownPreview";

export type BodyView = "preview" | "editor" | "files";

// Copies the text as last loaded or saved, front matter included, and
// confirms at once: the clipboard's answer is not awaited, and a refusal
// changes nothing.
function copyContent(content: string): void {
  try {
    void navigator.clipboard?.writeText(content).catch(() => {});
  } catch {
    // No clipboard in this web view.
  }
  useAppStore.getState().showToast("Conteúdo copiado ✓");
}

// A relative link in a skill's body (to a file beside it, usually) would
// load the page itself at a path no route knows, leaving an empty window and
// dropping unsaved edits; such presses are ignored. Links within the text
// (footnotes) and links to the web are left to the page and the shell.
function keepPageOnLinkPress(e: MouseEvent<HTMLElement>): void {
  const link = (e.target as Element).closest?.("a[href]");
  if (!(link instanceof HTMLAnchorElement)) return;
  const url = new URL(link.href, window.location.href);
  const here = window.location;
  if (url.origin !== here.origin) return;
  if (url.pathname === here.pathname && url.search === here.search && url.hash !== "") return;
  e.preventDefault();
}

function Preview({ skill, body }: { skill: UiSkill; body: string }) {
  const { t } = useI18n();
  return (
    <div className="min-h-0 flex-1 overflow-y-auto px-1 pb-6" data-testid="body-preview">
      <div className="mb-3 flex justify-end">
        <button
          type="button"
          onClick={() => copyContent(skill.content)}
          className="inline-flex items-center gap-1.5 rounded-full border border-[var(--hairline)] bg-white/[0.05] px-3 py-1 text-[11px] font-medium text-[var(--text-secondary)] hover:text-white"
        >
          <Copy size={12} aria-hidden="true" />
          {t("detail.copyContent")}
        </button>
      </div>
      {body.trim() !== "" ? (
        <div className="md-body select-text" onClick={keepPageOnLinkPress}>
          <MarkdownPreview body={body} />
        </div>
      ) : (
        <p className="caption">{t("detail.emptyDoc")}</p>
      )}
    </div>
  );
}

interface SkillEditorProps {
  skill: UiSkill;
  body: string;
  onBodyChange: (body: string) => void;
  view: BodyView;
  onViewChange: (view: BodyView) => void;
  demo: boolean;
}

/** The skill's body as rendered Markdown, as plain text to edit, or as its folder's files. */
export function SkillEditor({ skill, body, onBodyChange, view, onViewChange, demo }: SkillEditorProps) {
  const { t } = useI18n();
  const options = [
    { key: "preview", label: t("detail.preview") },
    { key: "editor", label: t("detail.editor") },
    { key: "files", label: t("detail.files") },
  ] as const;

  return (
    <div className="flex min-h-0 flex-1 flex-col gap-3 pt-3">
      <SegmentedControl
        options={options}
        value={view}
        onChange={onViewChange}
        ariaLabel={options.map((o) => o.label).join(" · ")}
        className="self-start"
      />
      {view === "preview" && <Preview skill={skill} body={body} />}
      {view === "editor" && (
        <textarea
          value={body}
          onChange={(e) => onBodyChange(e.target.value)}
          spellCheck={false}
          aria-label={t("detail.editor")}
          className="panel-inset min-h-0 flex-1 resize-none p-4 font-mono text-[12px] leading-relaxed text-[var(--text-primary)] outline-none select-text"
        />
      )}
      <FilesView skill={skill} demo={demo} active={view === "files"} />
    </div>
  );
}

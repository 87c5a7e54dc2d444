import { ChevronRight, ExternalLink, FileText, Folder } from "lucide-react";
import { Fragment, useEffect, useMemo, useState, type KeyboardEvent } from "react";
import { useI18n } from "../../i18n";
import { formatAge, formatBytes } from "../../lib/format";
import { invoke, isInShell } from "../../lib/shell";
import {
  buildFileTree,
  folderSegments,
  skillEntryPath,
  skillFolderPath,
  toFileEntries,
  type FileTreeNode,
  type SkillFileEntry,
} from "../../lib/skillFiles";
import type { UiSkill } from "../../store";

// Opens a file of the skill folder with the desktop's default application.
// Nothing is awaited or reported: a refusal or a failed launch shows nothing.
function openExternally(skillPath: string, entry: SkillFileEntry): void {
  invoke("shell:opener.open_path", { path: skillEntryPath(skillPath, entry.relPath) }).catch(() => {});
}

interface FileTreeProps {
  node: FileTreeNode;
  skillPath: string;
  depth: number;
  openLabel: string;
  selectedPath: string | null;
  onSelect: (entry: SkillFileEntry) => void;
}

/** One row of the tree and, for a folder, its children one level deeper; folders stay expanded. */
export function FileTree({ node, skillPath, depth, openLabel, selectedPath, onSelect }: FileTreeProps) {
  const { entry } = node;
  const indent = { paddingLeft: 8 + 18 * depth };
  if (entry.isDir) {
    return (
      <>
        <div className="flex min-h-[28px] items-center gap-2 pr-2" style={indent}>
          <Folder size={14} color="#64d2ff" aria-hidden="true" />
          <span className="truncate font-mono text-[12px] text-white">{entry.name}</span>
        </div>
        {node.children.map((child) => (
          <FileTree
            key={child.entry.relPath}
            node={child}
            skillPath={skillPath}
            depth={depth + 1}
            openLabel={openLabel}
            selectedPath={selectedPath}
            onSelect={onSelect}
          />
        ))}
      </>
    );
  }
  const isSkillFile = entry.relPath === "SKILL.md";
  const onKeyDown = (e: KeyboardEvent) => {
    // Keys pressed on the open button inside belong to that button.
    if (e.target !== e.currentTarget || (e.key !== "Enter" && e.key !== " ")) return;
    e.preventDefault();
    onSelect(entry);
  };
  return (
    <div
      role="button"
      tabIndex={0}
      aria-pressed={selectedPath === entry.relPath}
      onClick={() => onSelect(entry)}
      onKeyDown={onKeyDown}
      className={`row-hover flex min-h-[28px] cursor-default items-center gap-2 rounded-md pr-1 ${
        selectedPath === entry.relPath ? "bg-white/[0.07]" : ""
      }`}
      style={indent}
    >
      <FileText
        size={14}
        aria-hidden="true"
        color={isSkillFile ? "var(--accent)" : "var(--text-tertiary)"}
        className="shrink-0"
      />
      <span
        className={`min-w-0 flex-1 truncate font-mono text-[12px] ${isSkillFile ? "text-white" : "text-[var(--text-secondary)]"}`}
      >
        {entry.name}
      </span>
      <span className="shrink-0 text-[11px] text-[var(--text-tertiary)] tabular-nums">{formatBytes(entry.sizeBytes)}</span>
      <button
        type="button"
        title={openLabel}
        aria-label={openLabel}
        onClick={() => openExternally(skillPath, entry)}
        className="grid shrink-0 place-items-center rounded-md text-[var(--text-tertiary)] hover:bg-white/10 hover:text-white"
      >
        <ExternalLink size={12} aria-hidden="true" />
      </button>
    </div>
  );
}

function Breadcrumb({ skillPath }: { skillPath: string }) {
  const { t } = useI18n();
  const folder = skillFolderPath(skillPath);
  const segments = folderSegments(folder);
  const chevron = <ChevronRight size={11} className="shrink-0 text-[var(--text-tertiary)]" aria-hidden="true" />;
  return (
    <nav
      aria-label={t("detail.fileLocation")}
      className="flex min-w-0 items-center gap-1 border-b border-[var(--hairline)] px-3 py-2 font-mono text-[11px] text-[var(--text-secondary)]"
    >
      <Folder size={12} color="#64d2ff" className="shrink-0" aria-hidden="true" />
      {segments.map((segment, i) => (
        <Fragment key={i}>
          {i > 0 && chevron}
          <span className="max-w-[150px] truncate" title={i === segments.length - 1 ? folder : undefined}>
            {segment}
          </span>
        </Fragment>
      ))}
      {chevron}
      <span className="shrink-0 text-white">{t("detail.files")}</span>
    </nav>
  );
}

function SidePanel({ skillPath, selected }: { skillPath: string; selected: SkillFileEntry | null }) {
  const { t, lang } = useI18n();
  return (
    <aside className="flex min-w-0 flex-col gap-3 overflow-y-auto border-l border-[var(--hairline)] bg-black/20 p-3">
      <div className="eyebrow">{t("detail.filePreview")}</div>
      {selected ? (
        <>
          <div>
            <div className="caption">{t("detail.fileName")}</div>
            <div className="mt-0.5 font-mono text-[12px] break-all text-white select-text">{selected.relPath}</div>
          </div>
          <div className="grid grid-cols-2 gap-2">
            <div>
              <div className="caption">{t("detail.fileSize")}</div>
              <div className="text-[12px] tabular-nums">{formatBytes(selected.sizeBytes)}</div>
            </div>
            <div>
              <div className="caption">{t("detail.modified")}</div>
              <div className="text-[12px] tabular-nums">{formatAge(selected.mtimeMs, lang)}</div>
            </div>
          </div>
          <button
            type="button"
            onClick={() => openExternally(skillPath, selected)}
            className="inline-flex w-full items-center justify-center gap-1.5 rounded-lg border border-[var(--hairline-strong)] bg-white/[0.06] px-3 py-1.5 text-[12px] font-medium text-white hover:bg-white/[0.12]"
          >
            <ExternalLink size={12} aria-hidden="true" />
            {t("detail.openFileExternally")}
          </button>
        </>
      ) : (
        <p className="caption">{t("detail.selectFile")}</p>
      )}
    </aside>
  );
}

/**
 * The skill folder's files. Mounted for as long as the skill is shown, so
 * the listing and the selection survive leaving the view; each entry into
 * the view asks for a new listing, and an answer that arrives after the view
 * or the skill changed is dropped.
 */
export function FilesView({ skill, demo, active }: { skill: UiSkill; demo: boolean; active: boolean }) {
  const { t } = useI18n();
  const [listing, setListing] = useState<SkillFileEntry[] | null>(null);
  const [selected, setSelected] = useState<SkillFileEntry | null>(null);
  const live = !demo && isInShell();

  useEffect(() => {
    if (!active || !live) return;
    let current = true;
    invoke("list_skill_files", { path: skill.path }).then(
      (raw) => current && setListing(toFileEntries(raw)),
      () => current && setListing([]),
    );
    return () => {
      current = false;
    };
  }, [active, live, skill.path]);

  const tree = useMemo(() => (listing ? buildFileTree(listing) : []), [listing]);
  if (!active) return null;

  let column: React.ReactNode;
  if (!live) column = <p className="caption p-3">{t("detail.filesDemo")}</p>;
  else if (listing === null) column = <p className="caption p-3">…</p>;
  else if (listing.length === 0) column = <p className="caption p-3">{t("detail.filesEmpty")}</p>;
  else
    column = (
      <div className="p-1.5">
        {tree.map((node) => (
          <FileTree
            key={node.entry.relPath}
            node={node}
            skillPath={skill.path}
            depth={0}
            openLabel={t("detail.openFileExternally")}
            selectedPath={selected?.relPath ?? null}
            onSelect={setSelected}
          />
        ))}
      </div>
    );

  return (
    <div
      className="panel-inset grid min-h-0 flex-1 overflow-hidden"
      style={{ gridTemplateColumns: "minmax(0, 1fr) minmax(190px, 0.36fr)" }}
      data-testid="files-view"
    >
      <div className="flex min-h-0 min-w-0 flex-col">
        <Breadcrumb skillPath={skill.path} />
        <div className="min-h-0 flex-1 overflow-y-auto">{column}</div>
      </div>
      <SidePanel skillPath={skill.path} selected={selected} />
    </div>
  );
}

// The right-hand pane of the skills screen: the skill named by the route,
// its front matter as a name, a description and further fields, its body
// (SkillEditor) or its token cost (TokenPanel), saving with the button or
// Ctrl/Cmd+S, and the further actions (move, duplicate, reveal, remove).
// The pane stays mounted while the route moves among "/" and "/skills/:id";
// what belongs to one skill (its entrance, the Files view) is keyed by id.

import { FileText } from "lucide-react";
import { motion, useReducedMotion } from "framer-motion";
import { useCallback, useEffect, useId, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { skillRoute, useRouteSkillId } from "../../app/routeSkillId";
import { SegmentedControl } from "../../components/SegmentedControl";
import { useI18n } from "../../i18n";
import { formatAge, formatBytes, isJustNow } from "../../lib/format";
import { revealPath } from "../../lib/shell";
import { skillParentFolderPath } from "../../lib/skillFiles";
import { useAppStore } from "../../store";
import { REQUEST_NAVIGATION_EVENT } from "../list/SkillList";
import { ToolBadge } from "../sidebar/ToolBadge";
import { DetailDialog, type RemoveStatus } from "./DetailDialog";
import { FieldsPanel } from "./FieldsPanel";
import { MoreActionsMenu } from "./MoreActionsMenu";
import { SkillEditor, type BodyView } from "./SkillEditor";
import { TokenPanel } from "./TokenPanel";
import { useSkillFields } from "./useSkillFields";

type Tab = "editor" | "tokens";
type SaveStatus = "idle" | "saving" | "saved" | "error";

const REMOVED_DIALOG_MS = 900;
const SPRING = [0.32, 0.72, 0, 1] as const;

function lineCount(text: string, max: number): number {
  return Math.min(Math.max(text.split("\n").length, 1), max);
}

function EmptyPane() {
  const { t } = useI18n();
  return (
    <div className="glass-panel flex min-w-0 flex-1 items-center justify-center p-6">
      <div className="flex max-w-[22rem] flex-col items-center gap-2 text-center">
        <FileText size={28} strokeWidth={1.4} className="text-[var(--text-tertiary)]" aria-hidden="true" />
        <p className="text-[14px] font-semibold text-white">{t("detail.selectSkill")}</p>
        <p className="text-[12px] text-[var(--text-tertiary)]">{t("detail.selectHelp")}</p>
      </div>
    </div>
  );
}

// The pane's outer element stays the same whichever skill is shown, or none.
export function SkillDetail() {
  return (
    <section className="flex min-w-0 flex-1" data-testid="skill-detail">
      <DetailPane />
    </section>
  );
}

function DetailPane() {
  const { t, lang } = useI18n();
  const navigate = useNavigate();
  const reducedMotion = useReducedMotion();
  const id = useRouteSkillId();
  const skill = useAppStore((s) => s.skills.find((k) => k.id === id));
  const demo = useAppStore((s) => s.demo);
  const saveSkill = useAppStore((s) => s.saveSkill);
  const moveSkill = useAppStore((s) => s.moveSkill);
  const removeSkill = useAppStore((s) => s.removeSkill);
  const readError = useAppStore((s) => (skill ? s.readErrors[skill.path] : undefined));
  const fields = useSkillFields(id, skill, demo);
  const paneId = useId();

  const [tab, setTab] = useState<Tab>("editor");
  const [view, setView] = useState<BodyView>("preview");
  const [saveStatus, setSaveStatus] = useState<SaveStatus>("idle");
  const [moreFieldsOpen, setMoreFieldsOpen] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const [duplicateMode, setDuplicateMode] = useState(false);
  const [removeOpen, setRemoveOpen] = useState(false);
  const [removeStatus, setRemoveStatus] = useState<RemoveStatus>("idle");
  const [archive, setArchive] = useState(false);
  const [pendingTarget, setPendingTarget] = useState<string | null>(null);

  const latest = useRef({ skill, demo, dirty: fields.dirty, loaded: fields.loaded, pendingTarget });
  latest.current = { skill, demo, dirty: fields.dirty, loaded: fields.loaded, pendingTarget };

  const { text, markSaved } = fields;
  const save = useCallback(async (): Promise<boolean> => {
    const { skill: record, demo: isDemo, loaded } = latest.current;
    // Before its text has been read the pane holds no body: saving then
    // would write the typed fields over the whole file.
    if (!record || isDemo || !loaded) return false;
    setSaveStatus("saving");
    const content = text();
    const ok = await saveSkill(record.path, content);
    // What was typed while the save was under way is not on disk yet.
    if (ok && text() === content) markSaved();
    setSaveStatus(ok ? "saved" : "error");
    return ok;
  }, [saveSkill, text, markSaved]);

  const switchTo = useCallback(
    (target: string) => {
      setPendingTarget(null);
      navigate(skillRoute(target));
    },
    [navigate],
  );
  // The unsaved-changes dialog's Save: the switch waits for the save and
  // does not happen when it fails, so the dialog stays with its error.
  const saveAndSwitch = useCallback(async () => {
    const target = latest.current.pendingTarget;
    if ((await save()) && target !== null) switchTo(target);
  }, [save, switchTo]);

  // Ctrl/Cmd+S belongs to the pane on the whole skills screen: the web view
  // never gets it, even when there is nothing to save. While the
  // unsaved-changes dialog asks, it answers the dialog as its Save does.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.metaKey || e.ctrlKey) || (e.key !== "s" && e.key !== "S")) return;
      e.preventDefault();
      if (latest.current.pendingTarget !== null) void saveAndSwitch();
      else if (latest.current.skill && latest.current.dirty) void save();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [save, saveAndSwitch]);

  // The list asks before it opens a skill; unsaved edits hold it back.
  useEffect(() => {
    const onRequest = (e: Event) => {
      if (!latest.current.dirty) return;
      e.preventDefault();
      const target = (e as CustomEvent<{ id?: unknown } | null>).detail?.id;
      if (typeof target === "string") setPendingTarget(target);
    };
    window.addEventListener(REQUEST_NAVIGATION_EVENT, onRequest);
    return () => window.removeEventListener(REQUEST_NAVIGATION_EVENT, onRequest);
  }, []);

  useEffect(() => {
    if (!fields.dirty || demo) return;
    const onUnload = (e: BeforeUnloadEvent) => {
      e.preventDefault();
      e.returnValue = "";
    };
    window.addEventListener("beforeunload", onUnload);
    return () => window.removeEventListener("beforeunload", onUnload);
  }, [fields.dirty, demo]);

  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(closeTimer.current), []);

  if (!skill) return <EmptyPane />;

  const discard = () => {
    const target = pendingTarget;
    // Staying on the same skill: show its saved text again rather than
    // leaving the edits on screen unmarked.
    if (target === id) fields.revert();
    else markSaved();
    if (target !== null) switchTo(target);
  };
  const confirmRemove = async () => {
    setRemoveStatus("loading");
    const ok = await removeSkill(skill.path, archive);
    setRemoveStatus(ok ? "success" : "error");
    if (ok) {
      clearTimeout(closeTimer.current);
      closeTimer.current = setTimeout(() => setRemoveOpen(false), REMOVED_DIALOG_MS);
    }
  };

  const entrance = reducedMotion ? { duration: 0 } : { duration: 0.38, ease: SPRING };
  const tabOptions = [
    { key: "editor", label: t("detail.editor") },
    { key: "tokens", label: t("list.tokens") },
  ] as const;

  return (
    <motion.div
      key={skill.id}
      className="glass-panel flex min-w-0 flex-1 flex-col"
      role="region"
      aria-labelledby={`${paneId}-name`}
      initial={{ opacity: 0, y: 12, filter: "blur(6px)" }}
      animate={{ opacity: 1, y: 0, filter: "blur(0px)" }}
      transition={entrance}
    >
      <header className="border-b border-[var(--hairline)] px-5 pt-4 pb-3">
        <span id={`${paneId}-name`} className="sr-only">
          {skill.name}
        </span>
        <div className="flex items-start gap-4">
          <div className="min-w-0 flex-1">
            <div className="flex min-w-0 flex-wrap items-center gap-2">
              <input
                value={fields.name}
                onChange={(e) => fields.setName(e.target.value)}
                placeholder={t("detail.titlePh")}
                aria-label={t("detail.titlePh")}
                spellCheck={false}
                className="min-w-[8rem] flex-1 border-0 bg-transparent p-0 text-[17px] font-bold text-white outline-none placeholder:text-[var(--text-tertiary)]"
              />
              {skill.version !== "" && (
                <span className="rounded-full border border-[var(--hairline)] bg-white/[0.05] px-2 py-[1px] font-mono text-[10px] text-[var(--text-secondary)]">
                  v{skill.version}
                </span>
              )}
              {skill.tools.map((tool, i) => (
                <ToolBadge key={`${tool}-${i}`} tool={tool} />
              ))}
              {skill.description === "" && (
                <span className="rounded-full border border-[#ff453a40] bg-[#ff453a1f] px-2 py-[1px] text-[10px] font-medium text-[#ff8079]">
                  {t("detail.needsMetadata")}
                </span>
              )}
            </div>
            <textarea
              value={fields.description}
              onChange={(e) => fields.setDescription(e.target.value)}
              placeholder={t("detail.descPh")}
              aria-label={t("detail.descPh")}
              rows={lineCount(fields.description, 4)}
              className="mt-1 w-full resize-none border-0 bg-transparent p-0 text-[12px] leading-snug text-[var(--text-secondary)] outline-none placeholder:text-[var(--text-tertiary)]"
            />
          </div>
          <SegmentedControl
            options={tabOptions}
            value={tab}
            onChange={setTab}
            ariaLabel={tabOptions.map((o) => o.label).join(" · ")}
            className="shrink-0"
          />
        </div>

        <div className="mt-2 flex flex-wrap items-center gap-x-2.5 gap-y-1.5 text-[11px] text-[var(--text-tertiary)] tabular-nums">
          <span title={skill.path}>{formatBytes(skill.sizeBytes)}</span>
          <span>
            {isJustNow(skill.mtimeMs)
              ? t("detail.modifiedNow")
              : t("detail.modifiedAgo", { t: formatAge(skill.mtimeMs, lang) })}
          </span>
          <span className="max-w-[28rem] truncate rounded-md border border-[var(--hairline)] bg-black/25 px-1.5 py-[1px] font-mono text-[10.5px] text-[var(--text-secondary)] select-text">
            {skill.path}
          </span>
          <span className="ml-auto flex items-center gap-2">
            {fields.dirty && <span className="text-[#ffe14d]">{t("detail.unsaved")}</span>}
            {saveStatus === "saving" && <span role="status">{t("detail.saving")}</span>}
            {saveStatus === "saved" && !fields.dirty && (
              <span role="status" className="text-[#30d158]">
                {t("detail.saved")}
              </span>
            )}
            {saveStatus === "error" && (
              <span role="alert" className="text-[#ff6961]">
                {t("detail.saveFailed")}
              </span>
            )}
            <kbd className="rounded-md border border-[var(--hairline)] bg-white/[0.04] px-1.5 py-[1px] font-sans text-[10px] text-[var(--text-tertiary)]">
              {t("detail.cmdS")}
            </kbd>
            <button
              type="button"
              disabled={demo || !fields.dirty || !fields.loaded}
              onClick={() => void save()}
              className="rounded-lg bg-[var(--accent)] px-3 py-1 text-[12px] font-semibold text-white shadow-[0_4px_14px_#0a84ff40] disabled:bg-white/[0.08] disabled:text-[var(--text-tertiary)] disabled:shadow-none"
            >
              {t("detail.save")}
            </button>
            {!demo && (
              <MoreActionsMenu
                open={menuOpen}
                onToggle={() => setMenuOpen((o) => !o)}
                duplicateMode={duplicateMode}
                onDuplicateModeChange={setDuplicateMode}
                onDestination={(destination) => {
                  void moveSkill(skill.path, destination, duplicateMode);
                  setMenuOpen(false);
                }}
                onReveal={() => {
                  revealPath(skillParentFolderPath(skill.path)).catch(() => {});
                  setMenuOpen(false);
                }}
                onRemove={() => {
                  setRemoveStatus("idle");
                  setRemoveOpen(true);
                  setMenuOpen(false);
                }}
              />
            )}
          </span>
        </div>

        {/* Saving waits for the text: without it the front matter alone would replace the file. */}
        {readError !== undefined && !fields.loaded && (
          <p role="alert" className="mt-1 text-right text-[11px] text-[#ff6961] select-text">
            {t("detail.cannotSave", { msg: readError })}
          </p>
        )}

        <FieldsPanel
          rows={fields.rows}
          open={moreFieldsOpen}
          onToggle={() => setMoreFieldsOpen((o) => !o)}
          onChange={fields.updateRow}
          onRemove={fields.removeRow}
          onAdd={fields.addRow}
        />
      </header>

      <div className="flex min-h-0 flex-1 flex-col px-5 pb-4">
        {/* Hidden rather than unmounted, so the Files view keeps its listing across tabs. */}
        <div className={tab === "editor" ? "flex min-h-0 flex-1 flex-col" : "hidden"}>
          <SkillEditor
            skill={skill}
            body={fields.body}
            onBodyChange={fields.setBody}
            view={view}
            onViewChange={setView}
            demo={demo}
          />
        </div>
        {tab === "tokens" && (
          <div className="min-h-0 flex-1 overflow-y-auto">
            <TokenPanel skillId={skill.id} usage={fields.usage} />
          </div>
        )}
      </div>

      {(removeOpen || pendingTarget !== null) && (
        <DetailDialog
          pendingTarget={pendingTarget}
          onCancelSwitch={() => setPendingTarget(null)}
          onDiscard={discard}
          onSaveAndSwitch={() => void saveAndSwitch()}
          removeStatus={removeStatus}
          archive={archive}
          onArchiveChange={setArchive}
          onCancelRemove={() => setRemoveOpen(false)}
          onConfirmRemove={() => void confirmRemove()}
        />
      )}
    </motion.div>
  );
}

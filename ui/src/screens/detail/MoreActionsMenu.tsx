import { Archive, Ellipsis, Trash2 } from "lucide-react";
import { useI18n } from "../../i18n";
import { useAppStore, type Destination } from "../../store";

interface MoreActionsMenuProps {
  open: boolean;
  onToggle: () => void;
  duplicateMode: boolean;
  onDuplicateModeChange: (duplicate: boolean) => void;
  /** A destination id was chosen. */
  onDestination: (id: string) => void;
  onReveal: () => void;
  onRemove: () => void;
}

function destinationGroup(label: string, destinations: Destination[]) {
  return (
    <optgroup label={label}>
      {destinations.map((d) => (
        <option key={d.id} value={d.id} title={d.path}>
          {d.label}
        </option>
      ))}
    </optgroup>
  );
}

const entryClass =
  "flex w-full items-center gap-2 rounded-lg px-2.5 py-1.5 text-left text-[12px] hover:bg-white/[0.08] disabled:opacity-50";

/** The ellipsis button and its menu: move or duplicate, reveal the folder, remove. */
export function MoreActionsMenu(props: MoreActionsMenuProps) {
  const { open, onToggle, duplicateMode, onDuplicateModeChange, onDestination, onReveal, onRemove } = props;
  const { t } = useI18n();
  const destinations = useAppStore((s) => s.destinations);
  const hasCustomFolders = useAppStore((s) => s.customFolders.length > 0);
  const available = destinations.filter((d) => d.available);
  const tools = available.filter((d) => d.kind !== "folder");
  const folders = available.filter((d) => d.kind === "folder");
  const canMove = destinations.length > 0 || hasCustomFolders;

  const modeButton = (duplicate: boolean, label: string) => (
    <button
      type="button"
      aria-pressed={duplicateMode === duplicate}
      onClick={() => onDuplicateModeChange(duplicate)}
      className={`flex-1 rounded-md px-2 py-1 text-[12px] font-medium ${
        duplicateMode === duplicate ? "bg-white/[0.14] text-white" : "text-[var(--text-secondary)] hover:text-white"
      }`}
    >
      {label}
    </button>
  );

  return (
    <div className="relative">
      <button
        type="button"
        aria-label={t("detail.moreActions")}
        title={t("detail.moreActions")}
        aria-expanded={open}
        onClick={onToggle}
        className="grid h-[28px] w-[28px] place-items-center rounded-lg border border-[var(--hairline)] bg-white/[0.05] text-[var(--text-secondary)] hover:text-white"
      >
        <Ellipsis size={15} aria-hidden="true" />
      </button>
      {open && (
        <div
          className="anim-sheet absolute right-0 top-[calc(100%+6px)] z-30 flex w-[256px] flex-col gap-2 rounded-xl border border-[var(--hairline-strong)] bg-[#1b1b20] p-2 shadow-[0_18px_44px_#00000080]"
          data-testid="more-actions-menu"
        >
          <div className="eyebrow px-1 pt-1">{t("detail.manage")}</div>
          {canMove && (
            <>
              <div className="flex gap-[1px] rounded-lg border border-[var(--hairline)] bg-black/40 p-[2px]">
                {modeButton(false, t("detail.move"))}
                {modeButton(true, t("detail.duplicate"))}
              </div>
              <select
                aria-label={t("detail.moveToProject")}
                value=""
                onChange={(e) => e.target.value !== "" && onDestination(e.target.value)}
                className="panel-inset w-full px-2 py-1.5 text-[12px] text-white outline-none"
              >
                <option value="">{t(duplicateMode ? "detail.duplicateTo" : "detail.moveTo")}</option>
                {tools.length > 0 && destinationGroup(t("detail.destTools"), tools)}
                {(folders.length > 0 || hasCustomFolders) && destinationGroup(t("detail.destProjects"), folders)}
              </select>
            </>
          )}
          <div className="h-px bg-[var(--hairline)]" />
          <button type="button" className={`${entryClass} text-[var(--text-primary)]`} onClick={onReveal}>
            <Archive size={14} aria-hidden="true" />
            {t("detail.openArchivedFolder")}
          </button>
          <button type="button" className={`${entryClass} text-[#ff6961]`} onClick={onRemove}>
            <Trash2 size={14} aria-hidden="true" />
            {t("detail.remove")}
          </button>
        </div>
      )}
    </div>
  );
}

import { createPortal } from "react-dom";
import { useI18n } from "../../i18n";

export type RemoveStatus = "idle" | "loading" | "success" | "error";

interface DetailDialogProps {
  /** A skill the list wanted to open while edits were unsaved. */
  pendingTarget: string | null;
  onCancelSwitch: () => void;
  onDiscard: () => void;
  onSaveAndSwitch: () => void;
  removeStatus: RemoveStatus;
  archive: boolean;
  onArchiveChange: (archive: boolean) => void;
  onCancelRemove: () => void;
  onConfirmRemove: () => void;
}

const buttonBase = "rounded-lg px-3.5 py-1.5 text-[12px] font-medium disabled:opacity-60";
const cancelClass = `${buttonBase} border border-[var(--hairline-strong)] bg-white/[0.05] text-[var(--text-primary)] hover:bg-white/[0.1]`;

/**
 * The modal over the whole window: the unsaved-changes question takes
 * precedence over the remove form. Neither the backdrop nor Escape closes it.
 * It is put into the document's body: the glass pane's filters would
 * otherwise make a fixed overlay cover the pane only.
 */
export function DetailDialog(props: DetailDialogProps) {
  const { t } = useI18n();
  const { pendingTarget, removeStatus, archive } = props;
  let content: React.ReactNode;
  if (pendingTarget !== null) {
    content = (
      <>
        <h2 className="text-[15px] font-semibold text-white">{t("detail.unsavedChanges")}</h2>
        <p className="mt-1.5 text-[12px] text-[var(--text-secondary)]">{t("detail.saveBeforeSwitch")}</p>
        <div className="mt-5 flex justify-end gap-2">
          <button type="button" className={cancelClass} onClick={props.onCancelSwitch}>
            {t("detail.cancel")}
          </button>
          <button
            type="button"
            className={`${buttonBase} border border-[#ff453a] text-[#ff8079] hover:bg-[#ff453a1f]`}
            onClick={props.onDiscard}
          >
            {t("detail.discard")}
          </button>
          <button type="button" className={`${buttonBase} bg-[var(--accent)] text-white`} onClick={props.onSaveAndSwitch}>
            {t("detail.save")}
          </button>
        </div>
      </>
    );
  } else if (removeStatus === "success") {
    content = (
      <p role="status" className="text-[13px] font-medium text-[#30d158]">
        {t(archive ? "detail.archivedRemoved" : "detail.removed")}
      </p>
    );
  } else {
    const loading = removeStatus === "loading";
    content = (
      <>
        <h2 className="text-[15px] font-semibold text-white">{t("detail.removeConfirm")}</h2>
        <label className="mt-3 flex items-center gap-2 text-[12px] text-[var(--text-secondary)]">
          <input
            type="checkbox"
            checked={archive}
            onChange={(e) => props.onArchiveChange(e.target.checked)}
            className="accent-[var(--accent)]"
          />
          {t("detail.archiveConfirm")}
        </label>
        {removeStatus === "error" && (
          <p role="alert" className="mt-2 text-[12px] text-[#ff8079]">
            {t("detail.removeError", { msg: "tente novamente" })}
          </p>
        )}
        <div className="mt-5 flex justify-end gap-2">
          <button type="button" className={cancelClass} onClick={props.onCancelRemove}>
            {t("detail.cancel")}
          </button>
          <button
            type="button"
            disabled={loading}
            className={`${buttonBase} bg-[#ff453a] text-white hover:bg-[#ff5b51]`}
            onClick={props.onConfirmRemove}
          >
            {t(loading ? "detail.removing" : "detail.remove")}
          </button>
        </div>
      </>
    );
  }
  return createPortal(
    <div className="anim-overlay fixed inset-0 z-[80] grid place-items-center bg-black/60" role="dialog" aria-modal="true">
      <div className="anim-sheet w-[min(420px,calc(100vw-32px))] rounded-2xl border border-[var(--hairline-strong)] bg-[#1b1b20] p-5 shadow-[0_30px_80px_#000000a0]">
        {content}
      </div>
    </div>,
    document.body,
  );
}

import { Archive, FolderSearch, LoaderCircle, Trash2 } from "lucide-react";
import { useState } from "react";
import { useI18n } from "../../i18n";
import { formatBytes } from "../../lib/format";
import { revealPath } from "../../lib/shell";
import { useAppStore, type OrphanEntry } from "../../store";

const ICON_BUTTON =
  "flex size-7 shrink-0 items-center justify-center rounded-[8px] text-[var(--text-tertiary)] transition-colors hover:bg-white/[0.08] hover:text-white disabled:opacity-40";

/** A folder in a skills folder that holds no skill: revealed or removed, without a ZIP copy. */
export function OrphanRow({ orphan }: { orphan: OrphanEntry }) {
  const { t } = useI18n();
  const removeOrphan = useAppStore((s) => s.removeOrphan);
  const [busy, setBusy] = useState(false);

  async function remove() {
    setBusy(true);
    await removeOrphan(orphan.path, false);
    setBusy(false);
  }

  return (
    <div className="flex items-center gap-3 rounded-[12px] border border-[var(--hairline)] bg-white/[0.03] px-3 py-2">
      <span className="flex size-7 shrink-0 items-center justify-center rounded-[8px] bg-[#ff9f0a]/12 text-[#ff9f0a]">
        <Archive size={14} strokeWidth={1.7} aria-hidden="true" />
      </span>
      <div className="min-w-0 flex-1">
        <div className="truncate font-mono text-[11px] text-[var(--text-primary)]" title={orphan.path}>
          {orphan.path}
        </div>
        <div className="caption truncate" title={orphan.root}>
          {t("hy.orphanRoot")} {orphan.root} · {formatBytes(orphan.sizeBytes)}
        </div>
      </div>
      <button
        type="button"
        className={ICON_BUTTON}
        title={t("sb.revealFolder")}
        aria-label={t("sb.revealFolder")}
        onClick={() => void revealPath(orphan.path).catch(() => undefined)}
      >
        <FolderSearch size={14} strokeWidth={1.7} aria-hidden="true" />
      </button>
      <button
        type="button"
        className={`${ICON_BUTTON} hover:text-[#ff8079]`}
        title={t("hy.orphanRemove")}
        aria-label={t("hy.orphanRemove")}
        disabled={busy}
        onClick={() => void remove()}
      >
        {busy ? (
          <LoaderCircle size={14} className="animate-spin" aria-hidden="true" />
        ) : (
          <Trash2 size={14} strokeWidth={1.7} aria-hidden="true" />
        )}
      </button>
    </div>
  );
}

import { Check, LoaderCircle, Trash2 } from "lucide-react";
import { useMemo, useState } from "react";
import { useI18n } from "../../i18n";
import { formatBytes } from "../../lib/format";
import { initialKept, planRemoval, type HoldReason } from "../../lib/hygiene";
import { useAppStore, type InventoryIssue } from "../../store";

const KIND_PILL = {
  divergent: "border-[#ff453a]/25 bg-[#ff453a]/10 text-[#ff8079]",
  duplicate: "border-[#ff9f0a]/25 bg-[#ff9f0a]/10 text-[#ffc266]",
};

const PILL = "shrink-0 rounded-full border px-1.5 py-px text-[10px] font-medium";

const HOLD_TEXT: Record<HoldReason, string> = {
  sameFile: "hy.sameFile",
  containsKept: "hy.containsKept",
  notFound: "hy.notFound",
  keptNotFound: "hy.keptNotFound",
};

/**
 * One group of same-named copies: the user keeps one and removes the others
 * in one go, each after the previous removal and its rescan answered. A copy
 * that would take the kept one with it is held back and says why.
 */
export function IssueCard({ issue }: { issue: InventoryIssue }) {
  const { t } = useI18n();
  const skills = useAppStore((s) => s.skills);
  const removeSkill = useAppStore((s) => s.removeSkill);
  const diagnoseInventory = useAppStore((s) => s.diagnoseInventory);
  const scan = useAppStore((s) => s.scan);
  const [kept, setKept] = useState(() => initialKept(issue));
  const [archive, setArchive] = useState(false);
  const [busy, setBusy] = useState(false);

  const plan = useMemo(() => planRemoval(issue.locations, kept, skills), [issue.locations, kept, skills]);
  const divergent = issue.kind === "divergent";

  async function removeOthers() {
    if (plan.remove.length === 0) return;
    setBusy(true);
    // The card may be stale (a folder swapped for a link outside the program
    // is not reported), so the removals are judged against a scan made now;
    // without one nothing is removed.
    await scan();
    const fresh = useAppStore.getState();
    if (fresh.scanError === null) {
      for (const location of planRemoval(issue.locations, kept, fresh.skills).remove) {
        if (!(await removeSkill(location, archive))) break;
      }
    }
    await diagnoseInventory();
    setBusy(false);
  }

  return (
    <article className="flex flex-col gap-2.5 rounded-[14px] border border-[var(--hairline)] bg-white/[0.03] p-3.5">
      <div className="flex items-center gap-2">
        <span className="truncate text-[13px] font-semibold text-white">{issue.name}</span>
        <span className={`${PILL} ${divergent ? KIND_PILL.divergent : KIND_PILL.duplicate}`}>
          {t(divergent ? "hy.divergent" : "hy.duplicate")}
        </span>
        <span className="caption ml-auto shrink-0 tabular-nums">
          {issue.locations.length} {t("hy.copiesUnit")} · {formatBytes(issue.sizeBytes)}
        </span>
      </div>
      {divergent && <p className="text-[11.5px] text-[var(--text-secondary)]">{t("hy.divergentHelp")}</p>}
      <div role="radiogroup" aria-label={issue.name} className="flex flex-col gap-1">
        {issue.locations.map((location, i) => {
          const chosen = location === kept;
          const hold = plan.held.get(location);
          return (
            <button
              // Locations may repeat as text, so the index tells the buttons apart.
              key={`${i}:${location}`}
              type="button"
              role="radio"
              aria-checked={chosen}
              title={location}
              onClick={() => setKept(location)}
              className={`flex min-w-0 items-center gap-2 rounded-[9px] border px-2.5 py-1.5 text-left transition-colors ${
                chosen ? "border-[#30d158]/30 bg-[#30d158]/[0.07]" : "row-hover border-transparent"
              }`}
            >
              <span
                className={`flex size-[14px] shrink-0 items-center justify-center rounded-full border ${
                  chosen ? "border-[#30d158] bg-[#30d158] text-black" : "border-[var(--hairline-strong)]"
                }`}
              >
                {chosen && <Check size={10} strokeWidth={3} aria-hidden="true" />}
              </span>
              <span className="min-w-0 flex-1 truncate font-mono text-[11px] text-[var(--text-secondary)]">{location}</span>
              {location === issue.canonical && (
                <span className={`${PILL} border-[#30d158]/30 bg-[#30d158]/10 text-[#5fe07f]`}>{t("hy.canonicalSuggested")}</span>
              )}
              {hold && (
                <span className={`${PILL} border-[#ff9f0a]/25 bg-[#ff9f0a]/10 text-[#ffc266]`}>
                  {t(HOLD_TEXT[hold])}
                </span>
              )}
            </button>
          );
        })}
      </div>
      <div className="flex items-center gap-3">
        <label className="flex cursor-pointer items-center gap-2 text-[12px] text-[var(--text-secondary)]">
          <input type="checkbox" checked={archive} onChange={(e) => setArchive(e.target.checked)} className="accent-[var(--accent)]" />
          {t("hy.archiveFirst")}
        </label>
        <button
          type="button"
          onClick={() => void removeOthers()}
          disabled={busy || plan.remove.length === 0}
          className="ml-auto flex h-7 items-center gap-1.5 rounded-full border border-[#ff453a]/35 bg-[#ff453a]/10 px-3 text-[12px] font-medium text-[#ff8079] transition-colors hover:bg-[#ff453a]/20 disabled:cursor-default disabled:opacity-40"
        >
          {busy ? (
            <LoaderCircle size={13} className="animate-spin" aria-hidden="true" />
          ) : (
            <Trash2 size={13} strokeWidth={1.8} aria-hidden="true" />
          )}
          {t("hy.removeOthers", { n: plan.remove.length })}
        </button>
      </div>
    </article>
  );
}

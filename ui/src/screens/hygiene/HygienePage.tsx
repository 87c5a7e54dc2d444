import { Archive, LoaderCircle, RotateCw, ShieldCheck, TriangleAlert } from "lucide-react";
import { useEffect } from "react";
import { ScreenPane } from "../../components/ScreenPane";
import { useI18n } from "../../i18n";
import { formatBytes } from "../../lib/format";
import { isInShell } from "../../lib/shell";
import { useAppStore, type InventoryIssue } from "../../store";
import { IssueCard } from "./IssueCard";
import { OrphanRow } from "./OrphanRow";

const ORANGE_TILE = "bg-[#ff9f0a]/12 text-[#ff9f0a]";
const GREEN_TILE = "bg-[#30d158]/12 text-[#30d158]";

// A card starts afresh (kept copy, archive flag) when another group takes its place.
const cardKey = (issue: InventoryIssue) => `${issue.name}\n${issue.locations.join("\n")}`;

/** The inventory diagnosis, and the removal of surplus copies and orphan folders. */
export function HygienePage() {
  const { t } = useI18n();
  const inventory = useAppStore((s) => s.inventory);
  const diagnoseInventory = useAppStore((s) => s.diagnoseInventory);
  const inShell = isInShell();

  // The frame has usually diagnosed at start-up already; only a missing diagnosis is asked for.
  useEffect(() => {
    if (inShell && !inventory) void diagnoseInventory();
  }, [inShell, inventory, diagnoseInventory]);

  const issues = inventory?.issues ?? [];
  const orphans = inventory?.orphans ?? [];
  const dirty = issues.length > 0 || orphans.length > 0;

  return (
    <ScreenPane testId="hygiene-page">
      <header className="flex items-center gap-3 border-b border-[var(--hairline)] px-5 py-3.5">
        <span className={`flex size-6 shrink-0 items-center justify-center rounded-[7px] ${dirty ? ORANGE_TILE : GREEN_TILE}`}>
          <ShieldCheck size={14} strokeWidth={1.8} aria-hidden="true" />
        </span>
        <div className="min-w-0">
          <h1 className="text-[17px] leading-tight font-bold text-white">{t("hy.title")}</h1>
          <p className="caption truncate">{t("hy.subtitle")}</p>
        </div>
        {inventory && (
          <span className="caption ml-auto shrink-0 tabular-nums">
            {t("hy.totals", { n: inventory.totalSkills, size: formatBytes(inventory.totalBytes) })}
          </span>
        )}
        <button
          type="button"
          title={t("hy.rerun")}
          aria-label={t("hy.rerun")}
          onClick={() => void diagnoseInventory()}
          className={`${inventory ? "" : "ml-auto"} flex size-8 shrink-0 items-center justify-center rounded-[9px] border border-[var(--hairline)] bg-white/[0.04] text-[var(--text-secondary)] transition-colors hover:bg-white/[0.09] hover:text-white`}
        >
          <RotateCw size={14} strokeWidth={1.8} aria-hidden="true" />
        </button>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto">
        <div className="mx-auto flex max-w-[42rem] flex-col gap-6 px-5 py-6">
          {!inShell && <p className="text-[12.5px] text-[var(--text-secondary)]">{t("hy.demoHint")}</p>}

          {inventory && !dirty && (
            <div className="flex flex-col items-center gap-2 py-10 text-center">
              <span className={`flex size-12 items-center justify-center rounded-[14px] ${GREEN_TILE}`}>
                <ShieldCheck size={24} strokeWidth={1.6} aria-hidden="true" />
              </span>
              <div className="mt-1 text-[14px] font-semibold text-white">{t("hy.allClean")}</div>
              <p className="max-w-[22rem] text-[12px] text-[var(--text-tertiary)]">{t("hy.allCleanHelp")}</p>
            </div>
          )}

          {issues.length > 0 && (
            <section aria-label={t("hy.issuesSection")} className="flex flex-col gap-2.5">
              <h2 className="eyebrow flex items-center gap-1.5 text-[#ffc266]">
                <TriangleAlert size={12} strokeWidth={2} aria-hidden="true" />
                {t("hy.issuesSection")} · {issues.length}
              </h2>
              {issues.map((issue) => (
                <IssueCard key={cardKey(issue)} issue={issue} />
              ))}
            </section>
          )}

          {orphans.length > 0 && (
            <section aria-label={t("hy.orphans")} className="flex flex-col gap-2">
              <h2 className="eyebrow flex items-center gap-1.5">
                <Archive size={12} strokeWidth={2} aria-hidden="true" />
                {t("hy.orphans")} · {orphans.length}
              </h2>
              <p className="caption">{t("hy.orphansHelp")}</p>
              {orphans.map((orphan) => (
                <OrphanRow key={orphan.path} orphan={orphan} />
              ))}
            </section>
          )}

          {inShell && !inventory && (
            <div role="status" aria-live="polite" className="flex items-center justify-center gap-2 py-10 text-[12.5px] text-[var(--text-secondary)]">
              <LoaderCircle size={15} className="animate-spin" aria-hidden="true" />
              {t("hy.running")}
            </div>
          )}
        </div>
      </div>
    </ScreenPane>
  );
}

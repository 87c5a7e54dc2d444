import { RotateCcw, Sigma } from "lucide-react";
import { useI18n } from "../../i18n";
import { formatAge, formatBytes, formatTokens } from "../../lib/format";
import { tokenFigures, tokensFromInput } from "../../lib/tokenInput";
import type { UsageEntry } from "../../lib/usage";
import { useAppStore } from "../../store";

function Cell({ label, value }: { label: string; value: string }) {
  return (
    <div className="panel-inset px-3 py-2">
      <div className="caption">{label}</div>
      <div className="mt-0.5 text-[13px] font-medium text-white tabular-nums">{value}</div>
    </div>
  );
}

/** The skill's estimated context cost per use, which the user may replace by a number of their own. */
export function TokenPanel({ skillId, usage }: { skillId: string; usage: UsageEntry }) {
  const { t, lang } = useI18n();
  const skill = useAppStore((s) => s.skills.find((k) => k.id === skillId));
  const override = useAppStore((s) => (Object.hasOwn(s.tokenOverrides, skillId) ? s.tokenOverrides[skillId] : undefined));
  const setTokens = useAppStore((s) => s.setTokens);
  const clearTokens = useAppStore((s) => s.clearTokens);
  if (!skill) return null;
  const { estimate, overridden, shown } = tokenFigures(skill.sizeBytes, override);

  return (
    <div className="flex flex-col gap-4 py-4" data-testid="token-panel">
      <div>
        <div className="flex items-center gap-2">
          <Sigma size={14} color="#bf5af2" aria-hidden="true" />
          <span className="eyebrow">Tokens</span>
          {overridden && (
            <span className="rounded-full border border-[#bf5af240] bg-[#bf5af21f] px-2 py-[1px] text-[10px] font-medium text-[#cda2ff]">
              {t("detail.adjusted")}
            </span>
          )}
        </div>
        <p className="caption mt-1.5 max-w-[46rem]">{t("detail.tokensHelp")}</p>
      </div>

      <div className="panel flex flex-wrap items-end gap-3 p-4">
        <label className="flex flex-col gap-1.5" htmlFor="token-input">
          <span className="text-[12px] font-medium text-[var(--text-secondary)]">{t("detail.tokensPerUse")}</span>
          <input
            id="token-input"
            type="number"
            min={0}
            step={100}
            value={shown}
            onChange={(e) => setTokens(skillId, tokensFromInput(e.target.value))}
            className="panel-inset w-44 px-3 py-2 font-mono text-[15px] text-white tabular-nums outline-none"
          />
        </label>
        {overridden && (
          <button
            type="button"
            onClick={() => clearTokens(skillId)}
            className="mb-1 inline-flex items-center gap-1.5 rounded-full border border-[var(--hairline-strong)] bg-white/[0.05] px-3 py-1 text-[12px] text-[var(--text-secondary)] hover:text-white"
          >
            <RotateCcw size={12} aria-hidden="true" />
            {t("detail.resetTo", { n: formatTokens(estimate) })}
          </button>
        )}
      </div>

      <div className="grid grid-cols-3 gap-2">
        <Cell label={t("detail.file")} value={formatBytes(skill.sizeBytes)} />
        <Cell label={t("detail.estimate")} value={`${formatTokens(estimate)} tokens`} />
        <Cell label={t("detail.modified")} value={formatAge(skill.mtimeMs, lang)} />
        <Cell label={t("detail.opens")} value={String(usage.opens)} />
      </div>
    </div>
  );
}

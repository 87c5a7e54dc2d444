import { memo } from "react";
import { useI18n } from "../../i18n";
import { formatAge, formatBytes, formatTokens } from "../../lib/format";
import { useAppStore } from "../../store";
import { ToolBadge } from "../sidebar/ToolBadge";
import { tokenCount, type ListRow } from "./listRows";

interface SkillRowProps {
  row: ListRow;
  active: boolean;
  onOpen: (id: string) => void;
}

/** One skill of the list: name and tools, description, size, age and tokens. */
export const SkillRow = memo(function SkillRow({ row, active, onOpen }: SkillRowProps) {
  const { t, lang } = useI18n();
  const overrides = useAppStore((s) => s.tokenOverrides);
  const copies = row.locations.length;
  return (
    <button
      type="button"
      className={`skill-row row-hover border-b border-[var(--hairline)] px-4 py-[10px] ${
        active ? "bg-white/[0.06] shadow-[inset_2px_0_0_var(--accent)]" : ""
      }`}
      aria-current={active ? "page" : undefined}
      data-skill-id={row.id}
      onClick={() => onOpen(row.id)}
    >
      {/* Badges that do not fit beside the name go below it: on one line they
          would squeeze the name away and cut the last badge off. */}
      <div className="flex min-w-0 flex-wrap items-center gap-x-[6px] gap-y-[3px]">
        <span className="max-w-full min-w-0 truncate text-[13px] font-semibold text-white">{row.name}</span>
        {row.tools.map((tool) => (
          <ToolBadge key={tool} tool={tool} small />
        ))}
        {copies > 1 && (
          <span
            className="shrink-0 rounded-full border border-[#ff9f0a4d] bg-[#ff9f0a1a] px-[6px] py-[1px] text-[9px] font-semibold whitespace-nowrap text-[#ffc266]"
            title={row.locations.join("\n")}
          >
            {t("list.installedLocations", { n: copies })}
          </span>
        )}
      </div>
      <p className="mt-[3px] line-clamp-2 text-[12px] text-[var(--text-tertiary)]">
        {row.description !== "" ? row.description : t("list.noDescription")}
      </p>
      <div className="mt-[5px] flex items-center gap-[6px] text-[11px] text-[var(--text-tertiary)] tabular-nums">
        <span>{formatBytes(row.sizeBytes)}</span>
        <span>·</span>
        <span>{formatAge(row.mtimeMs, lang)}</span>
        <span className="ml-auto">{formatTokens(tokenCount(row, overrides))} tokens</span>
      </div>
    </button>
  );
});

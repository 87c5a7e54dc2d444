import type { CatalogSkill } from "../../lib/catalog";
import { formatInstalls } from "../../lib/format";

interface CatalogResultRowProps {
  skill: CatalogSkill;
  active: boolean;
  onPress: () => void;
}

/** One catalog hit: its name and install count over its source; the previewed one is raised. */
export function CatalogResultRow({ skill, active, onPress }: CatalogResultRowProps) {
  return (
    <button
      type="button"
      aria-current={active ? "true" : undefined}
      onClick={onPress}
      className={`skill-row w-full rounded-[10px] border px-3 py-2 transition-colors ${
        active
          ? "border-[var(--hairline-strong)] bg-white/[0.08] shadow-[inset_0_1px_0_var(--lg-specular),0_6px_18px_#00000040]"
          : "row-hover border-transparent"
      }`}
    >
      <CatalogSkillLines skill={skill} />
    </button>
  );
}

/** A catalog entry's name with its install count, over its source. */
export function CatalogSkillLines({ skill, nameClass = "" }: { skill: CatalogSkill; nameClass?: string }) {
  return (
    <>
      <span className="flex items-baseline gap-2">
        <span className={`min-w-0 flex-1 truncate text-[13px] text-white ${nameClass}`}>{skill.name}</span>
        <span className="caption shrink-0 tabular-nums">{formatInstalls(skill.installs)}</span>
      </span>
      <span className="block truncate font-mono text-[10.5px] text-[var(--text-tertiary)]">{skill.source}</span>
    </>
  );
}

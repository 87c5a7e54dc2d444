import type { LucideIcon } from "lucide-react";
import type { CSSProperties, ReactNode } from "react";

// Entries of the sidebar's navigation, tools and folders share one look: a
// 36 px button led by a 20 px icon tile that lifts while the entry is hovered.

/** A tile colour given as "#rrggbb" also tints the tile's fill; others leave it unfilled. */
export function IconTile({ icon: Icon, color }: { icon: LucideIcon; color: string }) {
  const style: CSSProperties = { color };
  if (color.startsWith("#")) style.background = `${color}1e`;
  return (
    <span
      className="flex size-[20px] shrink-0 items-center justify-center rounded-[7px] transition-transform duration-200 ease-[var(--ease-spring)] group-hover:-translate-y-px"
      style={style}
      aria-hidden="true"
    >
      <Icon size={12} strokeWidth={1.6} />
    </span>
  );
}

export const ENTRY_BASE =
  "group flex h-[36px] w-full min-w-0 items-center gap-[10px] rounded-[10px] border text-[13px] font-medium transition-all duration-200 ease-[var(--ease-spring)] active:scale-[0.985]";

const ACTIVE =
  "border-[var(--hairline)] bg-[linear-gradient(180deg,rgba(255,255,255,0.12),rgba(255,255,255,0.045))] text-white shadow-[0_1px_2px_rgba(0,0,0,0.35),inset_0_1px_0_rgba(255,255,255,0.1)]";
const INACTIVE = "border-transparent text-[var(--text-secondary)] hover:bg-white/[0.04] hover:text-white";

interface SidebarEntryProps {
  icon: LucideIcon;
  color: string;
  label: ReactNode;
  collapsed: boolean;
  active?: boolean;
  title?: string;
  ariaLabel?: string;
  trailing?: ReactNode;
  className?: string;
  onClick: () => void;
}

export function SidebarEntry({
  icon,
  color,
  label,
  collapsed,
  active = false,
  title,
  ariaLabel,
  trailing,
  className = "",
  onClick,
}: SidebarEntryProps) {
  return (
    <button
      type="button"
      title={title}
      aria-label={ariaLabel}
      aria-current={active ? "page" : undefined}
      className={`${ENTRY_BASE} ${active ? ACTIVE : INACTIVE} ${collapsed ? "justify-center px-0" : "px-[8px]"} ${className}`}
      onClick={onClick}
    >
      <IconTile icon={icon} color={color} />
      {!collapsed && (
        <>
          <span className="min-w-0 flex-1 truncate text-left">{label}</span>
          {trailing}
        </>
      )}
    </button>
  );
}

/** A section heading: the label and a fading rule; a short hairline when collapsed. */
export function SectionHeading({ label, collapsed }: { label: string; collapsed: boolean }) {
  if (collapsed) {
    return <div className="mx-auto my-[10px] h-px w-[24px] bg-[var(--hairline)]" aria-hidden="true" />;
  }
  return (
    <div className="mt-[14px] mb-[6px] flex items-center gap-[8px] px-[8px]">
      <span className="eyebrow whitespace-nowrap">{label}</span>
      <span className="h-px flex-1 bg-[linear-gradient(90deg,rgba(255,255,255,0.17),transparent)]" aria-hidden="true" />
    </div>
  );
}

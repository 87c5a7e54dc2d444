import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";

interface EmptyStateProps {
  icon: LucideIcon;
  title: string;
  description: string;
  action?: ReactNode;
}

/** A framed well explaining why there is nothing to show, with an optional way out. */
export function EmptyState({ icon: Icon, title, description, action }: EmptyStateProps) {
  return (
    <div className="bezel">
      <div className="bezel-core flex flex-col items-center gap-[10px] px-5 py-7 text-center">
        <div className="flex size-[44px] items-center justify-center rounded-full border border-[var(--hairline)] bg-white/[0.05] text-[var(--text-secondary)]">
          <Icon size={20} strokeWidth={1.4} aria-hidden="true" />
        </div>
        <div className="text-[13px] font-semibold text-white">{title}</div>
        <p className="max-w-[20rem] text-[12px] text-[var(--text-tertiary)]">{description}</p>
        {action}
      </div>
    </div>
  );
}

import { toolInfo } from "./tools";

/** The coloured pill naming a tool: small on list rows, normal in the detail. */
export function ToolBadge({ tool, small = false }: { tool: string; small?: boolean }) {
  const { label, color, Icon } = toolInfo(tool);
  const size = small ? 9 : 10;
  return (
    <span
      title={label}
      data-tool={tool}
      className={`inline-flex shrink-0 items-center gap-[4px] rounded-full border font-medium leading-none whitespace-nowrap ${
        small ? "px-[6px] py-[1px]" : "px-[8px] py-[2px]"
      }`}
      style={{ color, borderColor: `${color}40`, background: `${color}14`, fontSize: size }}
    >
      <Icon size={size} strokeWidth={1.6} aria-hidden="true" />
      {label}
    </span>
  );
}

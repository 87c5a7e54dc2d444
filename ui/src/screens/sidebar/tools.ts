// The agent tools as the page shows them: label, colour and icon per UI tool
// id, in the order of definition, plus the sidebar's own fixed order.

import {
  Blocks,
  Bot,
  FolderKanban,
  Globe,
  MousePointer2,
  SquareTerminal,
  WavesHorizontal,
  Wind,
  type LucideIcon,
} from "lucide-react";
import type { ToolId, UiSkill } from "../../store";

export interface ToolInfo {
  id: ToolId;
  label: string;
  /** "#rrggbb"; alpha suffixes are appended to it for borders and fills. */
  color: string;
  Icon: LucideIcon;
}

export const TOOLS: readonly ToolInfo[] = [
  { id: "global", label: "Global", color: "#0a84ff", Icon: Globe },
  { id: "project", label: "Project", color: "#64d2ff", Icon: FolderKanban },
  { id: "openclaw", label: "OpenClaw", color: "#30d158", Icon: Bot },
  { id: "claude", label: "Claude Code", color: "#ff9f0a", Icon: SquareTerminal },
  { id: "cursor", label: "Cursor", color: "#ffd60a", Icon: MousePointer2 },
  { id: "codex", label: "Codex", color: "#bf5af2", Icon: Blocks },
  { id: "amp", label: "Amp", color: "#64d2ff", Icon: WavesHorizontal },
  { id: "windsurf", label: "Windsurf", color: "#ff453a", Icon: Wind },
];

/** The sidebar lists codex before cursor, unlike the table. */
export const SIDEBAR_TOOL_ORDER: readonly ToolId[] = [
  "global",
  "project",
  "openclaw",
  "claude",
  "codex",
  "cursor",
  "amp",
  "windsurf",
];

const BY_ID = new Map<string, ToolInfo>(TOOLS.map((tool) => [tool.id, tool]));

/** The tool of an id; global's for an id outside the table. */
export function toolInfo(id: string): ToolInfo {
  return BY_ID.get(id) ?? TOOLS[0];
}

export interface ToolCount {
  id: ToolId;
  count: number;
}

/**
 * Skills per tool, one pass: every entry of every skill's `tools` counts once.
 * Tools with no skill are left out; largest count first, ties in the sidebar's order.
 */
export function toolCounts(skills: readonly UiSkill[]): ToolCount[] {
  const counts = new Map<ToolId, number>();
  for (const skill of skills) {
    for (const id of skill.tools) counts.set(id, (counts.get(id) ?? 0) + 1);
  }
  return SIDEBAR_TOOL_ORDER.filter((id) => (counts.get(id) ?? 0) > 0)
    .map((id) => ({ id, count: counts.get(id) ?? 0 }))
    .sort((a, b) => b.count - a.count);
}

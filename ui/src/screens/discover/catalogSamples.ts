// The fixed catalog entries of the discovery screen: the first four are the
// suggestions shown before the first search; outside the application shell
// all six answer every search, and previews answer a sample SKILL.md.

import type { CatalogSkill, SkillMd } from "../../lib/catalog";

export const FIXED_ENTRIES: readonly CatalogSkill[] = [
  { id: "anthropics/skills/pdf", name: "pdf", installs: 48210, source: "anthropics/skills" },
  { id: "anthropics/skills/frontend-design", name: "frontend-design", installs: 31544, source: "anthropics/skills" },
  { id: "vercel-labs/agent-skills/react-best-practices", name: "react-best-practices", installs: 27390, source: "vercel-labs/agent-skills" },
  { id: "anthropics/skills/webapp-testing", name: "webapp-testing", installs: 18720, source: "anthropics/skills" },
  { id: "anthropics/skills/docx", name: "docx", installs: 12604, source: "anthropics/skills" },
  { id: "obra/superpowers/test-driven-development", name: "test-driven-development", installs: 940, source: "obra/superpowers" },
];

export const SUGGESTIONS = FIXED_ENTRIES.slice(0, 4);

/** The preview of a catalog entry in demo mode: no companion files. */
export function sampleSkillMd(entry: CatalogSkill): SkillMd {
  const content = [
    "---",
    `name: ${entry.name}`,
    "description: (demo) Sample skill from the public catalog.",
    "---",
    "",
    `# ${entry.name}`,
    "",
    "This is sample text shown in demo mode. In the application the real",
    "SKILL.md is downloaded from the skill's repository.",
    "",
    "## When to use",
    "- (demo) An illustrative step.",
    "- (demo) Another illustrative step.",
    "",
  ].join("\n");
  return { content, source_url: `https://github.com/${entry.source}`, files: [] };
}

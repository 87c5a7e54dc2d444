// Builds skill records for tests: a name is enough, the rest has plain defaults.
import type { UiSkill } from "../../store";

export function makeSkill(fields: Partial<UiSkill> & { name: string }): UiSkill {
  const folder = fields.name.toLowerCase().replace(/\s+/g, "-");
  const path = fields.path ?? `/home/u/.agents/skills/${folder}/SKILL.md`;
  return {
    id: fields.id ?? path,
    description: "",
    version: "",
    tools: ["global"],
    mtimeMs: 0,
    sizeBytes: 400,
    content: "",
    ...fields,
    path,
  };
}

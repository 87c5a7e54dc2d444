// The spotlight's matching: the trimmed, accent-folded, lower-cased input
// must occur in a skill's name, description or loaded text.

import { foldAccents, perObject } from "../../lib/search";
import type { UiSkill } from "../../store";

export const SPOTLIGHT_LIMIT = 8;

interface Folded {
  name: string;
  description: string;
  content: string;
}

const folded = perObject(
  (skill: UiSkill): Folded => ({
    name: foldAccents(skill.name),
    description: foldAccents(skill.description),
    content: skill.content === "" ? "" : foldAccents(skill.content),
  }),
);

/** The first matching skills in the store's order, at most `limit`. */
export function spotlightResults(
  skills: readonly UiSkill[],
  input: string,
  limit: number = SPOTLIGHT_LIMIT,
): UiSkill[] {
  const q = foldAccents(input.trim());
  if (q === "") return skills.slice(0, limit);
  const results: UiSkill[] = [];
  for (const skill of skills) {
    const f = folded(skill);
    if (f.name.includes(q) || f.description.includes(q) || f.content.includes(q)) {
      results.push(skill);
      if (results.length === limit) break;
    }
  }
  return results;
}

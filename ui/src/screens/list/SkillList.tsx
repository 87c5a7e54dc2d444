// Placeholder until the screen is built.
export function SkillList() {
  return null;
}

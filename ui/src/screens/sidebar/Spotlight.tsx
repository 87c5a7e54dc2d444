// Placeholder until the screen is built.
export function Spotlight() {
  return null;
}

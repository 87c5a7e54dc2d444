// Placeholder until the screen is built.
export function Sidebar() {
  return null;
}

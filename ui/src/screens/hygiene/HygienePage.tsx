// Placeholder until the hygiene screen is built.
export function HygienePage() {
  return <section className="glass-panel flex min-w-0 flex-1" data-testid="hygiene-page" />;
}

// Placeholder until the discovery screen is built.
export function DiscoverPage() {
  return <section className="glass-panel flex min-w-0 flex-1" data-testid="discover-page" />;
}

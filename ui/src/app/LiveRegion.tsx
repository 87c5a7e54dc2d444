import { useAppStore } from "../store";

/** The screen reader's notice of refreshes and scan failures; Portuguese in both languages. */
export function LiveRegion() {
  const scanError = useAppStore((s) => s.scanError);
  const refreshing = useAppStore((s) => s.refreshing);
  const text = scanError ?? (refreshing ? "Atualizando skills…" : "");
  return (
    <div id="live-region" className="sr-only" role={scanError !== null ? "alert" : "status"} aria-live="polite" aria-atomic="true">
      {text}
    </div>
  );
}

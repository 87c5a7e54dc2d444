import { useEffect } from "react";
import { Outlet } from "react-router";
import { invoke, isInShell, listen, type Unlisten } from "../lib/shell";
import { Sidebar } from "../screens/sidebar/Sidebar";
import { Spotlight } from "../screens/sidebar/Spotlight";
import { useAppStore } from "../store";
import { LiveRegion } from "./LiveRegion";
import { Toast } from "./Toast";

/** Quiet time after the last "skills-changed" before the page rescans. */
export const REFRESH_DELAY_MS = 350;

// Starts the first loads, then watches the skill folders: a burst of change
// events costs one scan and one diagnosis after the last of them. A refused
// watch or subscription leaves the page without automatic refresh, silently.
function useFirstLoadsAndWatch(): void {
  useEffect(() => {
    const store = useAppStore.getState();
    void store.scan();
    void store.diagnoseInventory();
    void store.loadDestinations();
    if (!isInShell()) return;

    let disposed = false;
    let unlisten: Unlisten | undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;

    const onChanged = () => {
      if (timer !== undefined) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = undefined;
        const s = useAppStore.getState();
        void s.scan();
        void s.diagnoseInventory();
      }, REFRESH_DELAY_MS);
    };

    (async () => {
      try {
        await invoke("watch_skills", {});
        if (disposed) return;
        const off = await listen("skills-changed", onChanged);
        if (disposed) off();
        else unlisten = off;
      } catch {
        // No automatic refresh; the user's own actions still rescan.
      }
    })();

    return () => {
      disposed = true;
      if (timer !== undefined) clearTimeout(timer);
      unlisten?.();
    };
  }, []);
}

export function AppShell() {
  useFirstLoadsAndWatch();
  return (
    <div className="app-window">
      <div className="liquid-pool" aria-hidden="true" />
      <div className="relative z-[2] flex min-h-0 min-w-0">
        <Sidebar />
        <div className="flex min-h-0 min-w-0 flex-1 flex-col">
          <main data-drag-region="" className="flex min-h-0 min-w-0 flex-1 py-[10px] pr-[10px] pl-[12px]">
            <Outlet />
          </main>
        </div>
      </div>
      <Spotlight />
      <LiveRegion />
      <Toast />
    </div>
  );
}

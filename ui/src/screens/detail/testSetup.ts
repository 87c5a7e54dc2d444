// Each test of the pane starts from the store's first state, empty storage
// and no shell; a test that installs a fake shell puts it in `current`.
import { afterEach, beforeEach } from "vitest";
import type { FakeShell } from "../../lib/fakeShell";
import { useAppStore } from "../../store";

export function freshStoreAndShell(): { current: FakeShell | undefined } {
  const initial = useAppStore.getState();
  const shell: { current: FakeShell | undefined } = { current: undefined };
  beforeEach(() => {
    localStorage.clear();
    useAppStore.setState(initial, true);
  });
  afterEach(() => {
    shell.current?.uninstall();
    shell.current = undefined;
  });
  return shell;
}

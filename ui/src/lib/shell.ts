// The page's one door to the application shell. The shell injects a frozen
// `window.__CORVANTIS_IPC__` before any page script runs; without it the page
// runs in demo mode and nothing here may be called except `isInShell`.
// No other module touches the injected object.

export interface CorvantisIpc {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}

declare global {
  interface Window {
    __CORVANTIS_IPC__?: CorvantisIpc;
  }
}

/** Removes an event handler again. */
export type Unlisten = () => void;

function ipc(): CorvantisIpc | undefined {
  return typeof window === "undefined" ? undefined : window.__CORVANTIS_IPC__;
}

/** True when the page runs inside the application shell (not in demo mode). */
export function isInShell(): boolean {
  return ipc() != null;
}

/**
 * Sends one command with one JSON object of arguments. Resolves with the
 * command's JSON result (null for none); rejects with the back end's text as
 * an Error message. Outside the shell it rejects at once.
 */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = ipc();
  if (!bridge) throw new Error(`Command ${cmd} needs the application shell`);
  try {
    return (await bridge.invoke(cmd, args)) as T;
  } catch (e) {
    throw e instanceof Error ? e : new Error(errorText(e));
  }
}

/**
 * Subscribes to a back-end event. Resolves with the function that removes
 * the handler. Outside the shell it rejects at once.
 */
export async function listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
  const bridge = ipc();
  if (!bridge) throw new Error(`Event ${event} needs the application shell`);
  return bridge.listen(event, handler);
}

/**
 * The text of a rejection: an Error's message, else the rejected value
 * turned into text (the back end rejects with a plain string).
 */
export function errorText(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (typeof e === "string") return e;
  if (e === undefined || e === null) return String(e);
  try {
    const s = JSON.stringify(e);
    return s === undefined ? String(e) : s;
  } catch {
    return String(e);
  }
}

/** Asks the file manager to show a file or folder. */
export function revealPath(path: string): Promise<unknown> {
  return invoke("shell:opener.reveal", { paths: [path] });
}

/** Opens the native folder picker: the chosen path, or null when cancelled. */
export async function pickFolder(): Promise<string | null> {
  const chosen = await invoke<unknown>("shell:dialog.open", { directory: true, multiple: false });
  if (typeof chosen === "string" && chosen !== "") return chosen;
  if (Array.isArray(chosen) && typeof chosen[0] === "string" && chosen[0] !== "") return chosen[0];
  return null;
}

// A stand-in for the object that the application shell injects, for tests:
// records every command, answers from per-command handlers (a handler that
// throws rejects the call with its text) and delivers emitted events.

import type { CorvantisIpc } from "./shell";

export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface FakeShell {
  calls: { cmd: string; args: Record<string, unknown> }[];
  handlers: Record<string, CommandHandler>;
  /** Calls of one command, in order. */
  callsOf(cmd: string): Record<string, unknown>[];
  emit(event: string, payload?: unknown): void;
  listenerCount(event: string): number;
  uninstall(): void;
}

export function installFakeShell(handlers: Record<string, CommandHandler> = {}): FakeShell {
  const listeners = new Map<string, ((payload: unknown) => void)[]>();
  const shell: FakeShell = {
    calls: [],
    handlers,
    callsOf: (cmd) => shell.calls.filter((c) => c.cmd === cmd).map((c) => c.args),
    emit(event, payload = null) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
    },
    listenerCount: (event) => listeners.get(event)?.length ?? 0,
    uninstall() {
      delete window.__CORVANTIS_IPC__;
    },
  };
  const ipc: CorvantisIpc = {
    async invoke(cmd, args = {}) {
      shell.calls.push({ cmd, args });
      const handler = shell.handlers[cmd];
      if (!handler) throw `Command ${cmd} not found`;
      return await handler(args);
    },
    async listen(event, handler) {
      listeners.set(event, [...(listeners.get(event) ?? []), handler]);
      return () => {
        listeners.set(
          event,
          (listeners.get(event) ?? []).filter((h) => h !== handler),
        );
      };
    },
  };
  window.__CORVANTIS_IPC__ = ipc;
  return shell;
}

/** A promise with its settling functions, to hold a command's answer back. */
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

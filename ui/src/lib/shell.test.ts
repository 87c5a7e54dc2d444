import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell } from "./fakeShell";
import { errorText, invoke, isInShell, listen, pickFolder } from "./shell";

afterEach(() => {
  delete window.__CORVANTIS_IPC__;
});

describe("errorText", () => {
  it.each([
    [new Error("disco cheio"), "disco cheio"],
    ["Caminho fora das raízes", "Caminho fora das raízes"],
    [{ code: 1 }, '{"code":1}'],
    [42, "42"],
    [null, "null"],
  ])("reads %o as %s", (rejection, text) => {
    expect(errorText(rejection)).toBe(text);
  });
});

describe("shell client", () => {
  it("knows demo mode by the missing object and refuses to call out", async () => {
    expect(isInShell()).toBe(false);
    await expect(invoke("scan_skills")).rejects.toThrow("scan_skills");
    await expect(listen("skills-changed", () => {})).rejects.toThrow("skills-changed");
  });

  it("passes arguments through and turns a plain-text rejection into an Error with that text", async () => {
    const shell = installFakeShell({
      read_skill: () => "texto",
      save_skill: () => {
        throw "Path is outside the authorised roots";
      },
    });
    expect(isInShell()).toBe(true);
    expect(await invoke("read_skill", { path: "/a" })).toBe("texto");
    expect(shell.calls).toEqual([{ cmd: "read_skill", args: { path: "/a" } }]);
    await expect(invoke("save_skill", { path: "/a", content: "" })).rejects.toThrow(
      new Error("Path is outside the authorised roots"),
    );
  });

  it.each([
    ["/home/u/proj", "/home/u/proj"],
    [["/home/u/proj"], "/home/u/proj"],
    [null, null],
    ["", null],
  ])("reads a picker answer of %o as %o", async (answer, path) => {
    const shell = installFakeShell({ "shell:dialog.open": () => answer });
    expect(await pickFolder()).toBe(path);
    expect(shell.callsOf("shell:dialog.open")).toEqual([{ directory: true, multiple: false }]);
  });
});

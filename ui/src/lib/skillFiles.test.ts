import { describe, expect, it } from "vitest";
import {
  buildFileTree,
  folderSegments,
  skillEntryPath,
  skillFolderPath,
  skillParentFolderPath,
  toFileEntries,
  type FileTreeNode,
  type SkillFileEntry,
} from "./skillFiles";

const file = (relPath: string, isDir = false): SkillFileEntry => ({
  name: relPath.split("/").pop()!,
  relPath,
  isDir,
  sizeBytes: isDir ? 0 : 10,
  mtimeMs: 5,
});

/** Each node as "depth:relPath", in drawing order. */
function outline(nodes: FileTreeNode[], depth = 0): string[] {
  return nodes.flatMap((n) => [`${depth}:${n.entry.relPath}`, ...outline(n.children, depth + 1)]);
}

describe("buildFileTree", () => {
  it("puts folders first, then files by name, children one level deeper", () => {
    const tree = buildFileTree([file("SKILL.md"), file("scripts/run.sh"), file("a.txt"), file("scripts", true)]);
    expect(outline(tree)).toEqual(["0:scripts", "1:scripts/run.sh", "0:a.txt", "0:SKILL.md"]);
    expect(tree[0].entry).toEqual(file("scripts", true));
  });

  it("makes up folders the listing does not name", () => {
    const tree = buildFileTree([file("x/y/z.txt")]);
    expect(outline(tree)).toEqual(["0:x", "1:x/y", "2:x/y/z.txt"]);
    expect(tree[0].children[0].entry).toEqual({ name: "y", relPath: "x/y", isDir: true, sizeBytes: 0, mtimeMs: 0 });
  });

  it("keeps a made-up folder when the listing names it later, and leaves the input alone", () => {
    const entries = [file("b/c.md"), file("b", true), file("a.md")];
    const before = [...entries];
    expect(outline(buildFileTree(entries))).toEqual(["0:b", "1:b/c.md", "0:a.md"]);
    expect(entries).toEqual(before);
  });

  it("gives no nodes for no entries", () => {
    expect(buildFileTree([])).toEqual([]);
  });
});

describe("toFileEntries", () => {
  it("keeps well-formed entries and defaults odd fields", () => {
    expect(
      toFileEntries([
        { name: "a", relPath: "a", isDir: false, sizeBytes: 3, mtimeMs: 4 },
        { relPath: "d/e", isDir: "yes", sizeBytes: "3" },
        { name: "no-path" },
        null,
      ]),
    ).toEqual([
      { name: "a", relPath: "a", isDir: false, sizeBytes: 3, mtimeMs: 4 },
      { name: "e", relPath: "d/e", isDir: false, sizeBytes: 0, mtimeMs: 0 },
    ]);
    expect(toFileEntries({ relPath: "a" })).toEqual([]);
  });
});

describe("paths of a skill", () => {
  it.each([
    ["/home/u/.agents/skills/web/SKILL.md", "/home/u/.agents/skills/web", "/home/u/.agents/skills"],
    ["C:\\Users\\u\\skills\\web\\SKILL.md", "C:\\Users\\u\\skills\\web", "C:\\Users\\u\\skills"],
    ["~/.agents/skills/web/SKILL.md", "~/.agents/skills/web", "~/.agents/skills"],
    ["SKILL.md", "", ""],
  ])("%s lies in %s, inside %s", (path, folder, parent) => {
    expect(skillFolderPath(path)).toBe(folder);
    expect(skillParentFolderPath(path)).toBe(parent);
  });

  it("joins an entry to the skill folder", () => {
    expect(skillEntryPath("/s/web/SKILL.md", "scripts/run.sh")).toBe("/s/web/scripts/run.sh");
  });

  it.each([
    ["/home/u/.agents/skills/web", ["/home", "u", ".agents", "skills", "web"]],
    ["C:\\Users\\\\u\\web", ["C:", "Users", "u", "web"]],
    ["~/x/", ["~", "x"]],
    ["", []],
  ])("splits %s into breadcrumb segments", (folder, segments) => {
    expect(folderSegments(folder)).toEqual(segments);
  });
});

// A skill folder's files as the detail pane shows them: the back end's flat
// listing turned into a tree, and the paths derived from a skill file's path
// (its folder, the folder that holds that folder, the breadcrumb segments).

/** One file or folder of a skill folder, as `list_skill_files` answers. */
export interface SkillFileEntry {
  name: string;
  /** Relative to the skill folder, "/" separators. */
  relPath: string;
  isDir: boolean;
  sizeBytes: number;
  mtimeMs: number;
}

export interface FileTreeNode {
  entry: SkillFileEntry;
  children: FileTreeNode[];
}

const collate = (a: string, b: string) => a.localeCompare(b);

function sortLevel(nodes: FileTreeNode[]): FileTreeNode[] {
  nodes.sort((a, b) => Number(b.entry.isDir) - Number(a.entry.isDir) || collate(a.entry.name, b.entry.name));
  for (const node of nodes) sortLevel(node.children);
  return nodes;
}

/**
 * Nests the entries by their relative paths: folders the listing does not
 * name itself are made up, so a deep file still shows at its depth; at every
 * level folders come first, then names in the locale's collation.
 */
export function buildFileTree(entries: readonly SkillFileEntry[]): FileTreeNode[] {
  const top: FileTreeNode[] = [];
  for (const entry of [...entries].sort((a, b) => collate(a.relPath, b.relPath))) {
    const segments = entry.relPath.split("/");
    let level = top;
    segments.forEach((segment, i) => {
      const soFar = segments.slice(0, i + 1).join("/");
      let node = level.find((n) => n.entry.relPath === soFar);
      if (!node) {
        const last = i === segments.length - 1;
        node = {
          entry: last ? entry : { name: segment, relPath: soFar, isDir: true, sizeBytes: 0, mtimeMs: 0 },
          children: [],
        };
        level.push(node);
      }
      level = node.children;
    });
  }
  return sortLevel(top);
}

function num(v: unknown): number {
  return typeof v === "number" && Number.isFinite(v) ? v : 0;
}

/** The entries of a `list_skill_files` answer; anything of another shape is left out. */
export function toFileEntries(raw: unknown): SkillFileEntry[] {
  if (!Array.isArray(raw)) return [];
  return raw.flatMap((e) =>
    e !== null && typeof e === "object" && typeof e.relPath === "string" && e.relPath !== ""
      ? [
          {
            name: typeof e.name === "string" ? e.name : e.relPath.split("/").pop(),
            relPath: e.relPath,
            isDir: e.isDir === true,
            sizeBytes: num(e.sizeBytes),
            mtimeMs: num(e.mtimeMs),
          },
        ]
      : [],
  );
}

/** `path` without its last `count` components; "/" and "\" both separate. */
function dropComponents(path: string, count: number): string {
  let out = path;
  for (let i = 0; i < count; i++) out = out.slice(0, Math.max(0, Math.max(out.lastIndexOf("/"), out.lastIndexOf("\\"))));
  return out;
}

/** The folder of a skill: its skill file's path without the last component. */
export function skillFolderPath(skillPath: string): string {
  return dropComponents(skillPath, 1);
}

/** The folder that holds a skill's folder, which the file manager reveals. */
export function skillParentFolderPath(skillPath: string): string {
  return dropComponents(skillPath, 2);
}

/** The full path of an entry of the skill folder, to open it externally. */
export function skillEntryPath(skillPath: string, relPath: string): string {
  return `${skillFolderPath(skillPath)}/${relPath}`;
}

/** The breadcrumb of a folder: its segments, the first of an absolute path with its "/". */
export function folderSegments(folder: string): string[] {
  const normal = folder.replace(/\\/g, "/");
  const segments = normal.split("/").filter((s) => s !== "");
  if (normal.startsWith("/") && segments.length > 0) segments[0] = "/" + segments[0];
  return segments;
}

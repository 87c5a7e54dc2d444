// The page's records and the store's State and Actions.

export type ToolId = "global" | "project" | "openclaw" | "claude" | "cursor" | "codex" | "amp" | "windsurf";

export const TOOL_IDS: readonly ToolId[] = [
  "global",
  "project",
  "openclaw",
  "claude",
  "cursor",
  "codex",
  "amp",
  "windsurf",
];

/** One found skill, as the page keeps it. */
export interface UiSkill {
  id: string;
  name: string;
  description: string;
  version: string;
  tools: ToolId[];
  path: string;
  mtimeMs: number;
  sizeBytes: number;
  /** Empty until loaded by `loadSkillContent` or written by `saveSkill`. */
  content: string;
  /** Present and true on the sample skills only. */
  demo?: true;
}

export interface CustomFolder {
  path: string;
  name: string | null;
}

export interface Destination {
  id: string;
  label: string;
  /** "global", "tool" or "folder". */
  kind: string;
  path: string;
  available: boolean;
}

export interface InventoryIssue {
  name: string;
  /** "duplicate" or "divergent". */
  kind: string;
  locations: string[];
  sizeBytes: number;
  canonical: string | null;
}

export interface OrphanEntry {
  path: string;
  root: string;
  sizeBytes: number;
}

export interface Inventory {
  totalSkills: number;
  totalBytes: number;
  issues: InventoryIssue[];
  orphans: OrphanEntry[];
}

export interface Collection {
  id: string;
  name: string;
  skillIds: string[];
}

export type ToolFilter = "all" | ToolId;

export type SortBy = "name" | "tokens" | "newest" | "oldest";

export interface State {
  skills: UiSkill[];
  /** The list holds the sample skills. */
  demo: boolean;
  /** No list yet and the first scan is running. */
  loading: boolean;
  /** A scan is running. */
  refreshing: boolean;
  scanError: string | null;
  query: string;
  toolFilter: ToolFilter;
  collectionFilter: string | null;
  folderFilter: string | null;
  sortBy: SortBy;
  tokenOverrides: Record<string, number>;
  toast: string | null;
  customFolders: CustomFolder[];
  destinations: Destination[];
  inventory: Inventory | null;
  collections: Collection[];
  /** Skill file path to the text of its last failed read; gone once a read succeeds. */
  readErrors: Record<string, string>;
}

export interface Actions {
  scan: () => Promise<void>;
  diagnoseInventory: () => Promise<void>;
  loadDestinations: () => Promise<void>;
  addCustomFolder: (path: string, name?: string | null) => Promise<void>;
  removeCustomFolder: (path: string) => Promise<void>;
  renameCustomFolder: (path: string, name: string) => Promise<void>;
  rescanCustomFolder: (path: string) => Promise<void>;
  setQuery: (query: string) => void;
  setToolFilter: (filter: ToolFilter) => void;
  setFolderFilter: (path: string | null) => void;
  setSortBy: (sortBy: SortBy) => void;
  setTokens: (id: string, tokens: number) => void;
  clearTokens: (id: string) => void;
  /** True when saved. */
  saveSkill: (path: string, content: string) => Promise<boolean>;
  /** The text, or null on failure. */
  loadSkillContent: (path: string) => Promise<string | null>;
  /** True when removed. */
  removeSkill: (path: string, archive?: boolean) => Promise<boolean>;
  /** True when moved or duplicated. */
  moveSkill: (source: string, destination: string, duplicate?: boolean) => Promise<boolean>;
  /** True when removed. */
  removeOrphan: (path: string, archive?: boolean) => Promise<boolean>;
  showToast: (text: string) => void;
}

export type AppStore = State & Actions;

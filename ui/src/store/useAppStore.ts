// The one store of the page and its command layer. Every back-end command
// except `watch_skills`, `list_skill_files` and the catalog commands goes
// through these actions; the toasts are Portuguese in both UI languages.
// Scans are not serialised: overlapping scans each store their outcome when
// they finish, so the last one to finish wins.

import { create } from "zustand";
import { errorText, invoke, isInShell } from "../lib/shell";
import { readJson, readText, writeJson, writeText } from "../lib/storage";
import {
  folderName,
  mergeScanResult,
  tagProjectSkills,
  toCustomFolders,
  toDestinations,
  toInventory,
  toUiSkills,
} from "./helpers";
import { SAMPLE_SKILLS } from "./samples";
import type { Actions, AppStore, Collection, CustomFolder, State, UiSkill } from "./types";

export const QUERY_KEY = "corvantis.query.v1";
export const TOKENS_KEY = "corvantis.tokens.v1";
export const COLLECTIONS_KEY = "corvantis.collections.v1";

export const TOAST_MS = 2400;

function isObject(v: unknown): v is Record<string, unknown> {
  return v !== null && typeof v === "object" && !Array.isArray(v);
}

// Stored values are read back defensively: entries of the wrong shape would
// otherwise break the screens that sort and filter by them.
function tokenMapFrom(v: Record<string, unknown>): Record<string, number> {
  const out: Record<string, number> = {};
  for (const [id, n] of Object.entries(v)) if (typeof n === "number" && Number.isFinite(n)) out[id] = n;
  return out;
}

function collectionsFrom(v: unknown[]): Collection[] {
  return v.filter(isObject).flatMap((c) =>
    typeof c.id === "string" && Array.isArray(c.skillIds)
      ? [{ id: c.id, name: typeof c.name === "string" ? c.name : "", skillIds: c.skillIds.filter((x) => typeof x === "string") }]
      : [],
  );
}

/** The store's starting state; reads the three storage keys. */
export function initialState(): State {
  return {
    skills: [],
    demo: false,
    loading: true,
    refreshing: false,
    scanError: null,
    query: readText(QUERY_KEY) ?? "",
    toolFilter: "all",
    collectionFilter: null,
    folderFilter: null,
    sortBy: "name",
    tokenOverrides: tokenMapFrom(readJson(TOKENS_KEY, {}, isObject)),
    toast: null,
    customFolders: [],
    destinations: [],
    inventory: null,
    collections: collectionsFrom(readJson(COLLECTIONS_KEY, [], Array.isArray)),
    readErrors: {},
  };
}

let toastTimer: ReturnType<typeof setTimeout> | undefined;

function withContent(skills: UiSkill[], path: string, content: string): UiSkill[] {
  return skills.map((s) => (s.path === path ? { ...s, content } : s));
}

export const useAppStore = create<AppStore>()((set, get) => {
  // Saves the folder list; on success stores it, rescans, reloads the
  // destinations and confirms. A failure changes nothing and runs no scan.
  async function saveFolders(folders: CustomFolder[], done: string, failed: string): Promise<void> {
    try {
      await invoke("set_custom_folders", { folders });
    } catch (e) {
      get().showToast(`${failed}: ${errorText(e)}`);
      return;
    }
    set({ customFolders: folders });
    await get().scan();
    void get().loadDestinations();
    get().showToast(done);
  }

  // Sends one file command; on success rescans (then runs `after`) and
  // confirms. A failure leaves the skills as they were and runs no scan.
  async function fileAction(
    send: () => Promise<unknown>,
    failed: string,
    done: string,
    after?: () => Promise<void>,
  ): Promise<boolean> {
    try {
      await send();
    } catch (e) {
      get().showToast(`${failed}: ${errorText(e)}`);
      return false;
    }
    await get().scan();
    if (after) await after();
    get().showToast(done);
    return true;
  }

  const actions: Actions = {
    async scan() {
      if (!isInShell()) {
        set({ skills: [...SAMPLE_SKILLS], demo: true, loading: false, scanError: null });
        return;
      }
      {
        const { skills, demo } = get();
        if (skills.length === 0 && !demo) set({ loading: true });
        set({ refreshing: true });
      }
      try {
        const [rawSkills, rawFolders] = await Promise.all([
          invoke("scan_skills", {}),
          invoke("get_custom_folders", {}),
        ]);
        const folders = toCustomFolders(rawFolders);
        const scanned = tagProjectSkills(toUiSkills(rawSkills), folders);
        const merged = mergeScanResult(get().skills, scanned);
        if (merged === null) {
          set({ customFolders: folders, loading: false, refreshing: false, scanError: null });
        } else {
          set({
            skills: merged,
            customFolders: folders,
            demo: false,
            loading: false,
            refreshing: false,
            scanError: null,
          });
        }
      } catch (e) {
        const scanError = errorText(e);
        if (get().skills.length === 0) {
          set({ skills: [...SAMPLE_SKILLS], demo: true, loading: false, refreshing: false, scanError });
        } else {
          set({ loading: false, refreshing: false, scanError });
        }
      }
    },

    async diagnoseInventory() {
      if (!isInShell()) return;
      try {
        set({ inventory: toInventory(await invoke("diagnose_inventory", {})) });
      } catch (e) {
        get().showToast(`Erro no diagnóstico: ${errorText(e)}`);
      }
    },

    async loadDestinations() {
      if (!isInShell()) return;
      try {
        set({ destinations: toDestinations(await invoke("list_destinations", {})) });
      } catch (e) {
        get().showToast(`Erro ao listar destinos: ${errorText(e)}`);
      }
    },

    async addCustomFolder(path, name) {
      if (!isInShell()) return;
      const current = get().customFolders;
      if (current.some((f) => f.path === path)) {
        get().showToast("Pasta já adicionada");
        return;
      }
      await saveFolders(
        [...current, { path, name: folderName(name) }],
        "Pasta adicionada ✓",
        "Erro ao adicionar pasta",
      );
    },

    async removeCustomFolder(path) {
      if (!isInShell()) return;
      await saveFolders(
        get().customFolders.filter((f) => f.path !== path),
        "Pasta removida",
        "Erro ao remover pasta",
      );
    },

    async renameCustomFolder(path, name) {
      if (!isInShell()) return;
      await saveFolders(
        get().customFolders.map((f) => (f.path === path ? { ...f, name: folderName(name) } : f)),
        "Pasta renomeada ✓",
        "Erro ao renomear pasta",
      );
    },

    async rescanCustomFolder(path) {
      if (!isInShell()) return;
      set({ folderFilter: path, refreshing: true });
      await get().scan();
      get().showToast("Pasta atualizada ✓");
    },

    setQuery(query) {
      set({ query });
      writeText(QUERY_KEY, query);
    },

    setToolFilter(filter) {
      if (filter === "all") {
        set({ toolFilter: "all", folderFilter: null, collectionFilter: null, query: "" });
        writeText(QUERY_KEY, "");
      } else {
        set({ toolFilter: filter, folderFilter: null, collectionFilter: null });
      }
    },

    setFolderFilter(path) {
      set({ folderFilter: path, collectionFilter: null, toolFilter: "all" });
    },

    setSortBy(sortBy) {
      set({ sortBy });
    },

    setTokens(id, tokens) {
      const tokenOverrides = { ...get().tokenOverrides, [id]: tokens };
      set({ tokenOverrides });
      writeJson(TOKENS_KEY, tokenOverrides);
    },

    clearTokens(id) {
      const tokenOverrides = { ...get().tokenOverrides };
      delete tokenOverrides[id];
      set({ tokenOverrides });
      writeJson(TOKENS_KEY, tokenOverrides);
    },

    async saveSkill(path, content) {
      try {
        await invoke("save_skill", { path, content });
      } catch (e) {
        get().showToast(`Erro ao salvar: ${errorText(e)}`);
        return false;
      }
      set({ skills: withContent(get().skills, path, content) });
      get().showToast("Skill salva ✓");
      return true;
    },

    async loadSkillContent(path) {
      if (!isInShell()) {
        return get().skills.find((s) => s.path === path)?.content ?? null;
      }
      let content: string;
      try {
        const raw = await invoke("read_skill", { path });
        content = typeof raw === "string" ? raw : String(raw ?? "");
      } catch (e) {
        const message = errorText(e);
        set({ readErrors: { ...get().readErrors, [path]: message } });
        get().showToast(`Erro ao ler skill: ${message}`);
        return null;
      }
      const readErrors = { ...get().readErrors };
      delete readErrors[path];
      set({ skills: withContent(get().skills, path, content), readErrors });
      return content;
    },

    async removeSkill(path, archive = false) {
      return fileAction(
        () => invoke("remove_skill", { path, archive: Boolean(archive) }),
        "Erro ao remover",
        archive ? "Skill arquivada e removida ✓" : "Skill removida ✓",
      );
    },

    async moveSkill(source, destination, duplicate = false) {
      return fileAction(
        () => invoke("move_skill", { source, destination, duplicate: Boolean(duplicate) }),
        "Erro ao mover",
        duplicate ? "Skill duplicada ✓" : "Skill movida ✓",
      );
    },

    async removeOrphan(path, archive = false) {
      return fileAction(
        () => invoke("remove_orphan", { path, archive: Boolean(archive) }),
        "Erro ao remover órfã",
        archive ? "Pasta órfã arquivada e removida ✓" : "Pasta órfã removida ✓",
        () => get().diagnoseInventory(),
      );
    },

    showToast(text) {
      if (toastTimer !== undefined) clearTimeout(toastTimer);
      set({ toast: text });
      toastTimer = setTimeout(() => {
        toastTimer = undefined;
        set({ toast: null });
      }, TOAST_MS);
    },
  };

  return { ...initialState(), ...actions };
});

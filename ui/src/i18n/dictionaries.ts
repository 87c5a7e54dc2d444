// The two dictionaries, assembled from every file under ./dict. Each file
// default-exports `{ en: {...}, pt: {...} }` with the keys of one prefix, so
// each screen adds its texts without touching another screen's file.

export type Dictionary = Record<string, string>;

export interface DictionaryPart {
  en: Dictionary;
  pt: Dictionary;
}

export type DictionaryModules = Record<string, { default: DictionaryPart }>;

/** Merges dictionary modules in file-name order. */
export function mergeDictionaries(modules: DictionaryModules): DictionaryPart {
  const merged: DictionaryPart = { en: {}, pt: {} };
  for (const file of Object.keys(modules).sort()) {
    const part = modules[file].default;
    Object.assign(merged.en, part.en);
    Object.assign(merged.pt, part.pt);
  }
  return merged;
}

export const dictionaryModules = import.meta.glob<{ default: DictionaryPart }>("./dict/*.ts", {
  eager: true,
});

export const dictionaries: DictionaryPart = mergeDictionaries(dictionaryModules);

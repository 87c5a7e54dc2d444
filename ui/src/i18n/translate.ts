import { dictionaries, type DictionaryPart } from "./dictionaries";

export type Lang = "en" | "pt-BR";

export const LANG_STORAGE_KEY = "corvantis.lang";

export type TranslateValues = Record<string, string | number>;

export type Translate = (key: string, values?: TranslateValues) => string;

/** Only the exact codes count; anything else (and no value) means English. */
export function parseLang(stored: string | null): Lang {
  return stored === "pt-BR" || stored === "en" ? stored : "en";
}

// Own entries only: a key such as "constructor" must not find Object's prototype.
function entry(dict: Record<string, string>, key: string): string | undefined {
  return Object.hasOwn(dict, key) ? dict[key] : undefined;
}

/**
 * The text of `key` in `lang`, falling back to English and then to the key
 * itself; each "{name}" of `values` is replaced everywhere, unescaped.
 */
export function translate(
  lang: Lang,
  key: string,
  values?: TranslateValues,
  dicts: DictionaryPart = dictionaries,
): string {
  const own = lang === "pt-BR" ? entry(dicts.pt, key) : entry(dicts.en, key);
  let text = own ?? entry(dicts.en, key) ?? key;
  if (values) {
    for (const [name, value] of Object.entries(values)) {
      text = text.split(`{${name}}`).join(String(value));
    }
  }
  return text;
}

let currentLang: Lang = "en";

/** Kept in step by `I18nProvider`, for code outside components. */
export function setCurrentLang(lang: Lang): void {
  currentLang = lang;
}

export function getCurrentLang(): Lang {
  return currentLang;
}

/** `translate` in the language that the page currently shows. */
export const t: Translate = (key, values) => translate(currentLang, key, values);

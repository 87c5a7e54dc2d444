import { dictionaries, type DictionaryPart } from "./dictionaries";

export type Lang = "en" | "pt-BR";

export const LANG_STORAGE_KEY = "corvantis.lang";

export type TranslateValues = Record<string, string | number>;

export type Translate = (key: string, values?: TranslateValues) => string;

/** Only the exact codes count; anything else (and no value) means English. */
export function parseLang(stored: string | null): Lang {
  return stored === "pt-BR" || stored === "en" ? stored : "en";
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
  const own = lang === "pt-BR" ? dicts.pt[key] : dicts.en[key];
  let text = own ?? dicts.en[key] ?? key;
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

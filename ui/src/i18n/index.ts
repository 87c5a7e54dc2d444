export { I18nProvider, useI18n, type I18nValue } from "./I18nProvider";
export {
  LANG_STORAGE_KEY,
  getCurrentLang,
  parseLang,
  t,
  translate,
  type Lang,
  type Translate,
  type TranslateValues,
} from "./translate";
export { dictionaries } from "./dictionaries";

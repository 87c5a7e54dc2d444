import { createContext, useCallback, useContext, useLayoutEffect, useMemo, useState, type ReactNode } from "react";
import { readText, writeText } from "../lib/storage";
import { LANG_STORAGE_KEY, parseLang, setCurrentLang, translate, type Lang, type Translate } from "./translate";

export interface I18nValue {
  lang: Lang;
  setLang: (lang: Lang) => void;
  t: Translate;
}

const I18nContext = createContext<I18nValue | null>(null);

function applyDocumentLang(lang: Lang): void {
  document.documentElement.lang = lang === "pt-BR" ? "pt-BR" : "en";
}

export function I18nProvider({ children }: { children: ReactNode }) {
  const [lang, setLangState] = useState<Lang>(() => parseLang(readText(LANG_STORAGE_KEY)));

  // Layout effect: the root element's `lang` is right before the first paint.
  useLayoutEffect(() => {
    setCurrentLang(lang);
    applyDocumentLang(lang);
  }, [lang]);

  const setLang = useCallback((next: Lang) => {
    setLangState(next);
    setCurrentLang(next);
    writeText(LANG_STORAGE_KEY, next);
  }, []);

  const t = useCallback<Translate>((key, values) => translate(lang, key, values), [lang]);

  const value = useMemo(() => ({ lang, setLang, t }), [lang, setLang, t]);
  return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}

export function useI18n(): I18nValue {
  const value = useContext(I18nContext);
  if (!value) throw new Error("useI18n must be used within I18nProvider");
  return value;
}

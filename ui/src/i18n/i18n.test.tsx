import { act, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mergeDictionaries, dictionaryModules, type DictionaryPart } from "./dictionaries";
import { I18nProvider, useI18n } from "./I18nProvider";
import { LANG_STORAGE_KEY, t, translate } from "./translate";

const DICTS: DictionaryPart = {
  en: { "x.hello": "Hello {name}", "x.twice": "{n} and {n}", "x.onlyEn": "English only" },
  pt: { "x.hello": "Olá {name}", "x.twice": "{n} e {n}" },
};

describe("translate", () => {
  it.each([
    ["en", "x.hello", { name: "Ana" }, "Hello Ana"],
    ["pt-BR", "x.hello", { name: "Ana" }, "Olá Ana"],
    ["pt-BR", "x.onlyEn", undefined, "English only"],
    ["pt-BR", "x.missing", undefined, "x.missing"],
    ["en", "constructor", undefined, "constructor"],
    ["pt-BR", "toString", undefined, "toString"],
    ["en", "x.twice", { n: 3 }, "3 and 3"],
    ["en", "x.twice", undefined, "{n} and {n}"],
    ["en", "x.hello", { other: "x" }, "Hello {name}"],
    ["en", "x.hello", { name: "<b>$&</b>" }, "Hello <b>$&</b>"],
  ] as const)("in %s gives %s with %o as %s", (lang, key, values, text) => {
    expect(translate(lang, key, values, DICTS)).toBe(text);
  });
});

describe("dictionaries", () => {
  it("hold the same keys in both languages", () => {
    for (const [file, mod] of Object.entries(dictionaryModules)) {
      expect(Object.keys(mod.default.pt).sort(), file).toEqual(Object.keys(mod.default.en).sort());
    }
  });

  it("define every key in one file only", () => {
    const owner = new Map<string, string>();
    for (const [file, mod] of Object.entries(dictionaryModules)) {
      for (const key of Object.keys(mod.default.en)) {
        expect(owner.get(key), `${key} in ${file}`).toBeUndefined();
        owner.set(key, file);
      }
    }
  });

  it("merge every file's keys", () => {
    const merged = mergeDictionaries({
      "./dict/a.ts": { default: { en: { "a.x": "A" }, pt: { "a.x": "Á" } } },
      "./dict/b.ts": { default: { en: { "b.y": "B" }, pt: { "b.y": "Bê" } } },
    });
    expect(merged).toEqual({ en: { "a.x": "A", "b.y": "B" }, pt: { "a.x": "Á", "b.y": "Bê" } });
  });

  it.each([
    ["sb.allSkills", "All Skills", "Todas as skills"],
    ["sb.revealFolder", "Reveal folder", "Revelar pasta"],
    ["sb.demo", "demo", "demo"],
    ["list.tokens", "Tokens", "Tokens"],
    ["detail.needsMetadata", "needs metadata", "faltam metadados"],
    ["detail.editor", "Editor", "Editor"],
    ["tb.search", "Search", "Buscar"],
    ["tb.rescanTitle", "Rescan skills on disk", "Re-escanear skills no disco"],
  ])("hold the shared text %s as %s and %s", (key, en, pt) => {
    expect(translate("en", key)).toBe(en);
    expect(translate("pt-BR", key)).toBe(pt);
  });
});

function LangProbe() {
  const { lang, setLang, t } = useI18n();
  return (
    <button onClick={() => setLang(lang === "en" ? "pt-BR" : "en")}>
      {lang}:{t("sb.allSkills")}
    </button>
  );
}

describe("I18nProvider", () => {
  beforeEach(() => {
    localStorage.clear();
    document.documentElement.lang = "pt-BR";
  });
  afterEach(() => vi.restoreAllMocks());

  it.each([
    [null, "en", "en:All Skills"],
    ["en", "en", "en:All Skills"],
    ["pt-BR", "pt-BR", "pt-BR:Todas as skills"],
    ["pt", "en", "en:All Skills"],
    ["PT-BR", "en", "en:All Skills"],
    ["", "en", "en:All Skills"],
  ])("starts from a stored %s in %s", (stored, docLang, shown) => {
    if (stored !== null) localStorage.setItem(LANG_STORAGE_KEY, stored);
    render(
      <I18nProvider>
        <LangProbe />
      </I18nProvider>,
    );
    expect(screen.getByRole("button")).toHaveTextContent(shown);
    expect(document.documentElement.lang).toBe(docLang);
  });

  it("switches language at once, stores it and sets the root element's lang", () => {
    render(
      <I18nProvider>
        <LangProbe />
      </I18nProvider>,
    );
    act(() => screen.getByRole("button").click());
    expect(screen.getByRole("button")).toHaveTextContent("pt-BR:Todas as skills");
    expect(localStorage.getItem(LANG_STORAGE_KEY)).toBe("pt-BR");
    expect(document.documentElement.lang).toBe("pt-BR");
    expect(t("sb.allSkills")).toBe("Todas as skills");
  });

  it("starts in English and still switches when storage fails", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    render(
      <I18nProvider>
        <LangProbe />
      </I18nProvider>,
    );
    expect(screen.getByRole("button")).toHaveTextContent("en:All Skills");
    act(() => screen.getByRole("button").click());
    expect(screen.getByRole("button")).toHaveTextContent("pt-BR:Todas as skills");
  });

  it("refuses use outside the provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useI18n())).toThrow("useI18n must be used within I18nProvider");
  });
});

import { Compass, LoaderCircle, Search, TriangleAlert } from "lucide-react";
import { ScreenPane } from "../../components/ScreenPane";
import { useI18n } from "../../i18n";
import { SUGGESTIONS } from "./catalogSamples";
import { CatalogResultRow, CatalogSkillLines } from "./CatalogResultRow";
import { DiscoverPreview } from "./DiscoverPreview";
import { useDiscover, type DiscoverState } from "./useDiscover";

const PURPLE_TILE = "bg-[#bf5af2]/12 text-[#bf5af2]";

/** Searches the public skills catalog, previews a hit and installs it into a skills folder. */
export function DiscoverPage() {
  const { t } = useI18n();
  const d = useDiscover();
  const idle = d.results === null && !d.searching && d.searchError === null;

  return (
    <ScreenPane testId="discover-page">
      <header className="flex flex-col gap-3 border-b border-[var(--hairline)] px-5 pt-3.5 pb-3.5">
        <div className="flex items-center gap-3">
          <span className={`flex size-6 shrink-0 items-center justify-center rounded-[7px] ${PURPLE_TILE}`}>
            <Compass size={14} strokeWidth={1.8} aria-hidden="true" />
          </span>
          <div className="min-w-0">
            <h1 className="text-[17px] leading-tight font-bold text-white">{t("d.title")}</h1>
            <p className="caption truncate">
              {t("d.subtitle")}
              {!d.inShell && ` · ${t("sb.demo")}`}
            </p>
          </div>
        </div>
        <form
          role="search"
          className="flex items-center gap-2"
          onSubmit={(e) => {
            e.preventDefault();
            void d.search(d.input);
          }}
        >
          <label className="panel-inset flex h-9 min-w-0 flex-1 items-center gap-2 px-3">
            <Search size={14} className="shrink-0 text-[var(--text-tertiary)]" aria-hidden="true" />
            <input
              autoFocus
              value={d.input}
              onChange={(e) => d.setInput(e.target.value)}
              placeholder={t("d.placeholder")}
              aria-label={t("d.placeholder")}
              className="min-w-0 flex-1 bg-transparent text-[13px] text-white outline-none placeholder:text-[var(--text-tertiary)]"
            />
          </label>
          <button
            type="submit"
            disabled={d.input.trim() === "" || d.searching}
            className="h-9 shrink-0 rounded-full bg-[var(--accent)] px-4 text-[12.5px] font-medium text-white transition-opacity disabled:opacity-45"
          >
            {t("d.searchBtn")}
          </button>
        </form>
      </header>

      {idle && <Hero d={d} />}

      {d.searching && (
        <div role="status" aria-live="polite" className="flex flex-1 items-center justify-center gap-2 text-[12.5px] text-[var(--text-secondary)]">
          <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />
          {t("d.searching", { q: d.lastQuery })}
        </div>
      )}

      {d.searchError !== null && (
        <div role="alert" className="flex flex-1 flex-col items-center justify-center gap-2 px-6 text-center">
          <TriangleAlert size={22} className="text-[#ff9f0a]" aria-hidden="true" />
          <div className="text-[13px] font-semibold text-white">{t("d.searchFailed")}</div>
          <p className="max-w-[36rem] font-mono text-[11.5px] break-words text-[var(--text-secondary)]">{d.searchError}</p>
        </div>
      )}

      {d.results !== null && (
        <div className="flex min-h-0 flex-1">
          <div className="flex w-[320px] shrink-0 flex-col border-r border-[var(--hairline)]">
            <p className="caption px-4 pt-3 pb-2">
              {d.results.length === 1 ? t("d.resultOne", { n: 1, q: d.lastQuery }) : t("d.results", { n: d.results.length, q: d.lastQuery })}
            </p>
            <div className="flex min-h-0 flex-1 flex-col gap-0.5 overflow-y-auto px-2 pb-2">
              {d.results.map((hit, i) => (
                <CatalogResultRow key={`${i}:${hit.id}`} skill={hit} active={d.selected === hit} onPress={() => d.select(hit)} />
              ))}
            </div>
          </div>
          <DiscoverPreview d={d} />
        </div>
      )}
    </ScreenPane>
  );
}

function Hero({ d }: { d: DiscoverState }) {
  const { t } = useI18n();
  return (
    <div className="min-h-0 flex-1 overflow-y-auto">
      <div className="mx-auto flex max-w-[42rem] flex-col items-center gap-2 px-5 pt-12 pb-8 text-center">
        <span className={`flex size-12 items-center justify-center rounded-[14px] ${PURPLE_TILE}`}>
          <Compass size={24} strokeWidth={1.6} aria-hidden="true" />
        </span>
        <h2 className="mt-2 text-[17px] font-semibold text-white">{t("d.heroTitle")}</h2>
        <p className="max-w-[32rem] text-[12.5px] text-[var(--text-secondary)]">{t("d.heroBody")}</p>
        <div className="mt-6 flex w-full items-baseline justify-between">
          <h3 className="eyebrow">{t("d.suggestionsTitle")}</h3>
          <span className="caption">{t("d.suggestionsCatalog")}</span>
        </div>
        <div className="grid w-full grid-cols-2 gap-2.5">
          {SUGGESTIONS.map((s) => (
            <button key={s.id} type="button" className="panel flex flex-col gap-1 px-3.5 py-3 text-left" onClick={() => d.select(s, true)}>
              <CatalogSkillLines skill={s} nameClass="font-medium" />
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}

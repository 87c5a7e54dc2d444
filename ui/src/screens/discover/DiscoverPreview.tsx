import { Check, Download, ExternalLink, LoaderCircle } from "lucide-react";
import { useI18n } from "../../i18n";
import { CATALOG_NAME, catalogPageUrl, downloadSize, repositoryLabel } from "../../lib/catalog";
import { estimateTokens, formatBytes, formatInstalls, formatTokens } from "../../lib/format";
import type { DiscoverState } from "./useDiscover";

const PILL = "shrink-0 rounded-full border px-2 py-px text-[10.5px] font-medium tabular-nums";
const LINK = "flex items-center gap-1 text-[11.5px] text-[var(--accent)] hover:underline";

/** The previewed catalog skill: its figures and links, its SKILL.md, and the install bar. */
export function DiscoverPreview({ d }: { d: DiscoverState }) {
  const { t } = useI18n();
  const { selected, fetched } = d;
  if (!selected) {
    return <div className="flex flex-1 items-center justify-center text-[12.5px] text-[var(--text-tertiary)]">{t("d.selectToPreview")}</div>;
  }
  const catalogPage = catalogPageUrl(selected.id);
  const sourceHref = fetched ? fetched.source_url : catalogPage;

  return (
    <div className="flex min-h-0 min-w-0 flex-1 flex-col">
      <div className="flex flex-wrap items-center gap-2 border-b border-[var(--hairline)] px-4 py-3">
        <span className="truncate text-[13px] font-semibold text-white">{selected.name}</span>
        <span className={`${PILL} border-[var(--hairline)] text-[var(--text-secondary)]`}>
          {t("d.installs", { n: formatInstalls(selected.installs) })}
        </span>
        {fetched && (
          <span className={`${PILL} border-[#bf5af2]/30 bg-[#bf5af2]/12 text-[#d89cf6]`}>
            {formatTokens(estimateTokens(fetched.content.length))} tokens
          </span>
        )}
        {fetched && fetched.files.length > 0 && (
          <span className={`${PILL} border-[var(--hairline)] text-[var(--text-secondary)]`} title={t("d.sizeTitle")}>
            {formatBytes(downloadSize(fetched))} · {fetched.files.length + 1} {t("d.filesUnit")}
          </span>
        )}
        <span className="ml-auto flex items-center gap-3">
          <a className={LINK} href={sourceHref} title={sourceHref} target="_blank" rel="noreferrer">
            {repositoryLabel(selected.id)}
            <ExternalLink size={11} aria-hidden="true" />
          </a>
          <a className={LINK} href={catalogPage} target="_blank" rel="noreferrer">
            {CATALOG_NAME}
          </a>
        </span>
      </div>

      {d.fetching && (
        <div role="status" aria-live="polite" className="flex flex-1 items-center justify-center gap-2 text-[12px] text-[var(--text-secondary)]">
          <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />
          {d.progress && (
            <span className="tabular-nums">
              {d.progress.current}/{d.progress.total}
            </span>
          )}
        </div>
      )}

      {!d.fetching && d.fetchError !== null && (
        <div className="flex flex-1 items-center justify-center px-6 text-center font-mono text-[12px] text-[#ff8079]">{d.fetchError}</div>
      )}

      {!d.fetching && fetched && <InstallArea d={d} />}
    </div>
  );
}

function InstallArea({ d }: { d: DiscoverState }) {
  const { t } = useI18n();
  const fetched = d.fetched!;
  return (
    <>
      <pre className="min-h-0 flex-1 overflow-auto px-4 py-3 font-mono text-[12px] leading-[1.6] break-words whitespace-pre-wrap text-[var(--text-secondary)] select-text">
        {fetched.content}
      </pre>
      <div className="flex flex-col gap-2 border-t border-[var(--hairline)] px-4 py-3">
        <div className="flex flex-wrap items-center gap-2.5">
          <span className="caption">{t("d.installTo")}</span>
          <div role="group" aria-label={t("d.installTo")} className="segmented">
            {d.offered.map((dest) => {
              const active = dest.id === d.effective;
              return (
                <button
                  key={dest.id}
                  type="button"
                  title={dest.path}
                  aria-pressed={active}
                  className={active ? "segmented-item is-active" : "segmented-item"}
                  onClick={() => d.setChosen(dest.id)}
                >
                  {dest.label}
                </button>
              );
            })}
          </div>
          <button
            type="button"
            onClick={() => void d.install()}
            disabled={!d.canInstall}
            title={d.conflict ? t("d.conflictInDest") : undefined}
            className="ml-auto flex h-8 items-center gap-1.5 rounded-full bg-[var(--accent)] px-4 text-[12px] font-medium text-white transition-opacity disabled:opacity-45"
          >
            {d.installedPath !== null ? (
              <>
                <Check size={14} aria-hidden="true" />
                {t("d.installed")}
              </>
            ) : d.installing ? (
              <>
                <LoaderCircle size={14} className="animate-spin" aria-hidden="true" />
                {t("d.installing")}
              </>
            ) : (
              <>
                <Download size={14} aria-hidden="true" />
                {t("d.install")}
              </>
            )}
          </button>
          <span className="sr-only" role="status" aria-live="polite">
            {d.installing ? t("d.installing") : d.installedPath !== null ? t("d.installed") : ""}
          </span>
        </div>

        {d.conflict ? (
          <p className="text-[11.5px] text-[#ffc266]">
            {t("d.conflictInDest")} <span className="font-mono">{d.conflict.path}</span>
          </p>
        ) : (
          d.matches.length > 0 && <p className="text-[11.5px] text-[#ffc266]">{t("d.conflictElsewhere", { n: d.matches.length })}</p>
        )}
        {d.installError !== null && <p className="font-mono text-[11.5px] text-[#ff8079]">{d.installError}</p>}
        {d.installedPath !== null && (
          <div className="flex flex-wrap items-center gap-2 text-[11.5px]">
            <span className="min-w-0 flex-1 truncate font-mono text-[#5fe07f]" title={d.installedPath}>
              ✓ {d.installedPath}
            </span>
            <button type="button" className="rounded-full border border-[var(--hairline)] px-2.5 py-1 text-[var(--text-secondary)] hover:text-white" onClick={d.viewInstalled}>
              {t("d.viewInstalled")}
            </button>
            <button type="button" className="rounded-full border border-[var(--hairline)] px-2.5 py-1 text-[var(--text-secondary)] hover:text-white" onClick={d.revealInstalled}>
              {t("d.revealInstalled")}
            </button>
          </div>
        )}
      </div>
    </>
  );
}

import { ChevronDown, ChevronRight, Plus, X } from "lucide-react";
import { useI18n } from "../../i18n";
import type { FrontMatterRow } from "../../lib/frontmatter";

/** Rows that the name input and the description textarea already show. */
const isHeaderRow = (row: FrontMatterRow) => !row.literal && (row.key === "name" || row.key === "description");

interface FieldsPanelProps {
  rows: FrontMatterRow[];
  open: boolean;
  onToggle: () => void;
  onChange: (index: number, change: Partial<Pick<FrontMatterRow, "key" | "raw">>) => void;
  onRemove: (index: number) => void;
  onAdd: () => void;
}

const monoField = "panel-inset px-2.5 py-1.5 font-mono text-[12px] text-white outline-none select-text";

/** The toggle and the panel of the front-matter rows besides name and description. */
export function FieldsPanel({ rows, open, onToggle, onChange, onRemove, onAdd }: FieldsPanelProps) {
  const { t } = useI18n();
  const count = rows.filter((r) => !r.literal && !isHeaderRow(r)).length;
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <div className="mt-2">
      <button
        type="button"
        aria-expanded={open}
        onClick={onToggle}
        className="inline-flex items-center gap-1 rounded-md px-1 text-[11px] font-medium text-[var(--text-secondary)] hover:text-white"
      >
        <Chevron size={13} aria-hidden="true" />
        {t(count === 1 ? "detail.moreField" : "detail.moreFields", { n: count })}
      </button>
      {open && (
        <div className="mt-2 flex max-h-[38vh] flex-col gap-2 overflow-y-auto pr-1" data-testid="further-fields">
          {rows.map((row, index) =>
            isHeaderRow(row) ? null : (
              <div key={index} className="panel flex items-start gap-2 p-2">
                {row.literal ? (
                  <code className="min-w-0 flex-1 px-1 py-1.5 font-mono text-[12px] break-all text-[var(--text-secondary)] select-text">
                    {row.key}
                  </code>
                ) : (
                  <>
                    <input
                      value={row.key}
                      placeholder={t("detail.metaKey")}
                      aria-label={t("detail.metaKey")}
                      spellCheck={false}
                      onChange={(e) => onChange(index, { key: e.target.value })}
                      className={`${monoField} w-[11rem] shrink-0`}
                    />
                    <textarea
                      value={row.raw}
                      placeholder={t("detail.metaValue")}
                      aria-label={t("detail.metaValue")}
                      spellCheck={false}
                      rows={row.raw.includes("\n") ? Math.min(row.raw.split("\n").length, 6) : 1}
                      onChange={(e) => onChange(index, { raw: e.target.value })}
                      className={`${monoField} min-w-0 flex-1 resize-y leading-snug`}
                    />
                  </>
                )}
                <button
                  type="button"
                  title={t("detail.removeField")}
                  aria-label={t("detail.removeField")}
                  onClick={() => onRemove(index)}
                  className="mt-[3px] grid h-[24px] w-[24px] shrink-0 place-items-center rounded-full border border-[var(--hairline)] text-[var(--text-tertiary)] hover:border-[#ff453a66] hover:text-[#ff8079]"
                >
                  <X size={12} aria-hidden="true" />
                </button>
              </div>
            ),
          )}
          <button
            type="button"
            onClick={onAdd}
            className="inline-flex items-center gap-1.5 self-start rounded-full border border-[var(--hairline)] bg-white/[0.04] px-3 py-1 text-[12px] text-[var(--text-secondary)] hover:text-white"
          >
            <Plus size={12} aria-hidden="true" />
            {t("detail.addField")}
          </button>
        </div>
      )}
    </div>
  );
}

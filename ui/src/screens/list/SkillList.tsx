import { FileQuestionMark } from "lucide-react";
import { useCallback, useDeferredValue, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import { useNavigate } from "react-router";
import { skillRoute, useRouteSkillId } from "../../app/routeSkillId";
import { EmptyState } from "../../components/EmptyState";
import { SegmentedControl } from "../../components/SegmentedControl";
import { useI18n } from "../../i18n";
import { useAppStore, type SortBy } from "../../store";
import { entranceDelayMs, filterSkills, listTitle, mergeCopies, nameOrder, prepareSearch, sortRows } from "./listRows";
import { SkillRow } from "./SkillRow";

export const REQUEST_NAVIGATION_EVENT = "corvantis:request-navigation";

/**
 * Rows are mounted in steps as the user scrolls towards them, so a list of
 * thousands costs what one screenful costs while the user types; a new step
 * is mounted well below the visible end, where its entrance plays unseen.
 */
const ROWS_PER_STEP = 30;
const MOUNT_AHEAD_PX = 1200;

/**
 * Asks whether the skill may open (the detail cancels while it holds unsaved
 * edits) and, unless refused, goes to its route.
 */
export function useOpenSkill(): (id: string) => void {
  const navigate = useNavigate();
  return useCallback(
    (id: string) => {
      const request = new CustomEvent(REQUEST_NAVIGATION_EVENT, { cancelable: true, detail: { id } });
      if (window.dispatchEvent(request)) navigate(skillRoute(id));
    },
    [navigate],
  );
}

function useRowsDerivation() {
  const skills = useAppStore((s) => s.skills);
  // The spotlight edits the query: its own few results paint first, and the
  // list follows in a render that a further keystroke may interrupt.
  const query = useDeferredValue(useAppStore((s) => s.query));
  const folderFilter = useAppStore((s) => s.folderFilter);
  const toolFilter = useAppStore((s) => s.toolFilter);
  const collectionFilter = useAppStore((s) => s.collectionFilter);
  const collections = useAppStore((s) => s.collections);
  const customFolders = useAppStore((s) => s.customFolders);
  const sortBy = useAppStore((s) => s.sortBy);
  const tokenOverrides = useAppStore((s) => s.tokenOverrides);
  const { t } = useI18n();

  useEffect(() => prepareSearch(skills), [skills]);

  const merged = useMemo(
    () => mergeCopies(filterSkills(skills, { query, folderFilter, toolFilter, collectionFilter, collections })),
    [skills, query, folderFilter, toolFilter, collectionFilter, collections],
  );
  const order = useMemo(() => (sortBy === "name" ? nameOrder(skills) : undefined), [skills, sortBy]);
  const rows = useMemo(() => sortRows(merged, sortBy, tokenOverrides, order), [merged, sortBy, tokenOverrides, order]);
  const title = useMemo(
    () =>
      listTitle(
        { query, folderFilter, toolFilter, collectionFilter, collections, customFolders },
        t("sb.allSkills"),
      ),
    [query, folderFilter, toolFilter, collectionFilter, collections, customFolders, t],
  );
  // What the user chose to see; a new choice starts the stepwise mounting afresh.
  const view = `${query}\u0000${folderFilter}\u0000${toolFilter}\u0000${collectionFilter}\u0000${sortBy}`;
  return { rows, title, total: skills.length, view };
}

// Grows from the scroll geometry itself, after every commit and on every
// scroll, rather than from intersection notices, which a web view whose
// frames are not being drawn (a hidden or virtual display) never delivers.
function useMountedCount(total: number, view: string, scroller: RefObject<HTMLElement | null>) {
  const [state, setState] = useState({ view, count: ROWS_PER_STEP });
  const count = state.view === view ? state.count : ROWS_PER_STEP;
  if (state.view !== view) setState({ view, count });

  const grow = useCallback(() => {
    const el = scroller.current;
    if (!el || el.scrollHeight - el.scrollTop - el.clientHeight >= MOUNT_AHEAD_PX) return;
    setState((s) => (s.view === view && s.count < total ? { view, count: s.count + ROWS_PER_STEP } : s));
  }, [scroller, view, total]);

  useLayoutEffect(grow, [grow, count]);
  useEffect(() => {
    const el = scroller.current;
    el?.addEventListener("scroll", grow, { passive: true });
    return () => el?.removeEventListener("scroll", grow);
  }, [scroller, grow]);

  return Math.min(total, count);
}

/** The column of skills beside the detail: filtered, merged, sorted, opened by route. */
export function SkillList() {
  const { t } = useI18n();
  const sortBy = useAppStore((s) => s.sortBy);
  const setSortBy = useAppStore((s) => s.setSortBy);
  const loading = useAppStore((s) => s.loading);
  const demo = useAppStore((s) => s.demo);
  const scan = useAppStore((s) => s.scan);
  const activeId = useRouteSkillId();
  const openSkill = useOpenSkill();
  const { rows, title, total, view } = useRowsDerivation();
  const scroller = useRef<HTMLDivElement | null>(null);
  const shown = useMountedCount(rows.length, view, scroller);

  const sortOptions = useMemo(
    () =>
      [
        { key: "name", label: t("list.name") },
        { key: "tokens", label: t("list.tokens") },
        { key: "newest", label: t("list.newest") },
        { key: "oldest", label: t("list.oldest") },
      ] satisfies { key: SortBy; label: string }[],
    [t],
  );

  let body: React.ReactNode;
  if (rows.length === 0 && loading) {
    body = <p className="py-10 text-center text-[12px] text-[var(--text-tertiary)]">{t("list.scanning")}</p>;
  } else if (rows.length === 0) {
    body = (
      <div className="p-3">
        <EmptyState
          icon={FileQuestionMark}
          title={t("list.noneFound")}
          description={t(demo ? "list.emptyDemo" : "list.emptyReal")}
          action={
            <button
              type="button"
              className="mt-1 rounded-full border border-[var(--hairline-strong)] bg-white/[0.06] px-4 py-1 text-[12px] font-medium text-white hover:bg-white/[0.12]"
              onClick={() => void scan()}
            >
              {t("list.rescan")}
            </button>
          }
        />
      </div>
    );
  } else {
    body = rows.slice(0, shown).map((row, index) => (
          // Keyed by id, so a row that stays does not enter again; the path
          // tells apart the rare two rows of one file found through two paths
          // whose texts differ once one of them has been opened.
          <div key={`${row.id}\u0000${row.path}`} className="anim-fade-up" style={{ animationDelay: `${entranceDelayMs(index)}ms` }}>
            <SkillRow row={row} active={row.id === activeId} onOpen={openSkill} />
          </div>
        ));
  }

  return (
    <section className="glass-panel flex w-[340px] shrink-0 flex-col" data-testid="skill-list">
      <header className="flex flex-col gap-2 border-b border-[var(--hairline)] px-4 pt-4 pb-3">
        <h2 className="truncate text-[12px] font-semibold text-white" title={title}>
          {title}
        </h2>
        {/* The choices share the column's width, so the longer Portuguese labels fit too. */}
        <SegmentedControl
          options={sortOptions}
          value={sortBy}
          onChange={setSortBy}
          ariaLabel={t("list.sortAria")}
          className="w-full [&>.segmented-item]:flex-auto [&>.segmented-item]:px-0"
        />
      </header>
      <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto">
        {body}
      </div>
      <footer className="caption border-t border-[var(--hairline)] px-4 py-2 tabular-nums">
        {t("list.count", { n: rows.length, m: total })}
        {demo && ` · ${t("sb.demo")}`}
      </footer>
    </section>
  );
}

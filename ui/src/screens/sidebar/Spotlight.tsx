import { CornerDownLeft, Search, Sparkles } from "lucide-react";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { useNavigate } from "react-router";
import { skillRoute } from "../../app/routeSkillId";
import { useI18n } from "../../i18n";
import { useAppStore, type UiSkill } from "../../store";
import { spotlightResults } from "./spotlightSearch";
import { toolInfo } from "./tools";

export const OPEN_SPOTLIGHT_EVENT = "corvantis:open-spotlight";
const FOCUS_DELAY_MS = 30;
const FOCUSABLE = 'button, input, [tabindex]:not([tabindex="-1"])';

/** The box's focusable elements in document order, disabled ones left out. */
function focusableIn(box: Element): HTMLElement[] {
  return Array.from(box.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((el) => !el.hasAttribute("disabled"));
}

/** Tab from the last element goes to the first, Shift+Tab from the first to the last. */
function trapTab(e: KeyboardEvent, box: Element | null): void {
  if (!box) return;
  const focusable = focusableIn(box);
  if (focusable.length === 0) return;
  const first = focusable[0];
  const last = focusable[focusable.length - 1];
  const current = document.activeElement;
  if (!e.shiftKey && current === last) {
    e.preventDefault();
    first.focus();
  } else if (e.shiftKey && current === first) {
    e.preventDefault();
    last.focus();
  }
}

/** On the next frame, gives the focus back to the element that had it before the spotlight opened. */
function returnFocusTo(el: Element | null): void {
  requestAnimationFrame(() => {
    if (el instanceof HTMLElement || el instanceof SVGElement) el.focus();
  });
}

/** The quick-search palette: Cmd/Ctrl+K or the sidebar's search entry opens it. */
export function Spotlight() {
  const setQuery = useAppStore((s) => s.setQuery);
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);
  const [text, setText] = useState("");
  const [highlight, setHighlight] = useState(0);
  const remembered = useRef<Element | null>(null);
  const box = useRef<HTMLDivElement | null>(null);
  const isOpen = useRef(false);
  isOpen.current = open;

  // Mounted once: the open event and the page-wide keys.
  useEffect(() => {
    const start = (toggle: boolean) => {
      remembered.current = document.activeElement;
      setOpen((o) => (toggle ? !o : true));
      setText(useAppStore.getState().query);
      setHighlight(0);
    };
    const onOpenEvent = () => start(false);
    const onKey = (e: KeyboardEvent) => {
      // Some synthetic key events (autofill) carry no key at all.
      if ((e.metaKey || e.ctrlKey) && e.key?.toLowerCase() === "k") {
        e.preventDefault();
        start(true);
      } else if (e.key === "Escape") {
        setOpen(false);
        returnFocusTo(remembered.current);
      } else if (e.key === "Tab" && isOpen.current) {
        trapTab(e, box.current);
      }
    };
    window.addEventListener(OPEN_SPOTLIGHT_EVENT, onOpenEvent);
    // Capture: the keys work even where an editor keeps key presses to itself.
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener(OPEN_SPOTLIGHT_EVENT, onOpenEvent);
      window.removeEventListener("keydown", onKey, true);
    };
  }, []);

  if (!open) return null;

  const closeAndReturnFocus = () => {
    setOpen(false);
    returnFocusTo(remembered.current);
  };
  const openResult = (skill: UiSkill) => {
    setOpen(false);
    navigate(skillRoute(skill.id));
  };
  const onInput = (value: string) => {
    setText(value);
    setQuery(value);
    setHighlight(0);
  };

  return (
    <SpotlightDialog
      boxRef={box}
      text={text}
      highlight={highlight}
      onHighlight={setHighlight}
      onInput={onInput}
      onOpenResult={openResult}
      onBackdrop={closeAndReturnFocus}
    />
  );
}

interface SpotlightDialogProps {
  boxRef: React.RefObject<HTMLDivElement | null>;
  text: string;
  highlight: number;
  onHighlight: (index: number) => void;
  onInput: (value: string) => void;
  onOpenResult: (skill: UiSkill) => void;
  onBackdrop: () => void;
}

function SpotlightDialog({ boxRef, text, highlight, onHighlight, onInput, onOpenResult, onBackdrop }: SpotlightDialogProps) {
  const { t } = useI18n();
  const skills = useAppStore((s) => s.skills);
  const results = useMemo(() => spotlightResults(skills, text), [skills, text]);
  const input = useRef<HTMLInputElement | null>(null);
  const list = useRef<HTMLDivElement | null>(null);
  const current = results.length > 0 ? Math.min(highlight, results.length - 1) : -1;

  useEffect(() => {
    const timer = setTimeout(() => input.current?.focus(), FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  useEffect(() => {
    list.current?.querySelector(`#spotlight-result-${current}`)?.scrollIntoView?.({ block: "nearest" });
  }, [current]);

  const onKeyDown = (e: ReactKeyboardEvent<HTMLInputElement>) => {
    if (e.key === "ArrowDown") {
      e.preventDefault();
      if (results.length > 0) onHighlight(Math.min(current + 1, results.length - 1));
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      if (results.length > 0) onHighlight(Math.max(current - 1, 0));
    } else if (e.key === "Enter" && current >= 0) {
      e.preventDefault();
      onOpenResult(results[current]);
    }
  };

  return (
    <div
      role="dialog"
      aria-modal="true"
      aria-label={t("sp.placeholder")}
      className="spotlight-overlay anim-overlay"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onBackdrop();
      }}
    >
      <div ref={boxRef} className="spotlight-box anim-sheet">
        <div className="flex shrink-0 items-center gap-[10px] border-b border-[var(--hairline)] px-[18px]">
          <Search size={16} className="shrink-0 text-[var(--text-tertiary)]" aria-hidden="true" />
          <input
            ref={input}
            value={text}
            placeholder={t("sp.placeholder")}
            role="combobox"
            aria-controls="spotlight-results"
            aria-expanded="true"
            aria-activedescendant={current >= 0 ? `spotlight-result-${current}` : undefined}
            spellCheck={false}
            autoComplete="off"
            className="h-[48px] min-w-0 flex-1 bg-transparent text-[15px] text-white outline-none placeholder:text-[var(--text-tertiary)]"
            onChange={(e) => onInput(e.target.value)}
            onKeyDown={onKeyDown}
          />
          <span className="caption shrink-0 rounded-[5px] border border-[var(--hairline)] px-[5px] leading-[16px]">esc</span>
        </div>
        <div
          ref={list}
          id="spotlight-results"
          role="listbox"
          aria-label={t("sp.placeholder")}
          className="min-h-0 flex-1 overflow-y-auto p-[6px]"
        >
          {results.length === 0 ? (
            <div className="flex flex-col items-center gap-[8px] py-[28px] text-[13px] text-[var(--text-tertiary)]">
              <Sparkles size={20} aria-hidden="true" />
              <span className="whitespace-pre">{t("sp.noResults", { query: text })}</span>
            </div>
          ) : (
            results.map((skill, index) => (
              <ResultRow
                key={`${skill.id}\u0000${index}`}
                skill={skill}
                index={index}
                selected={index === current}
                fallbackDescription={t("detail.needsMetadata")}
                onPoint={onHighlight}
                onOpen={onOpenResult}
              />
            ))
          )}
        </div>
        <div className="flex shrink-0 items-center gap-[14px] border-t border-[var(--hairline)] px-[16px] py-[8px] text-[11px] text-[var(--text-tertiary)]">
          <span className="flex items-center gap-[5px]">
            <CornerDownLeft size={11} aria-hidden="true" />
            {t("sp.open")}
          </span>
          <span>{t("sp.navigate")}</span>
          <span className="ml-auto tabular-nums">{t("sp.indexed", { n: skills.length })}</span>
        </div>
      </div>
    </div>
  );
}

interface ResultRowProps {
  skill: UiSkill;
  index: number;
  selected: boolean;
  fallbackDescription: string;
  onPoint: (index: number) => void;
  onOpen: (skill: UiSkill) => void;
}

function ResultRow({ skill, index, selected, fallbackDescription, onPoint, onOpen }: ResultRowProps) {
  const tool = toolInfo(skill.tools[0] ?? "global");
  return (
    <button
      type="button"
      id={`spotlight-result-${index}`}
      role="option"
      aria-selected={selected}
      className={`flex h-[44px] w-full items-center gap-[10px] rounded-[8px] px-[10px] text-left transition-all duration-150 ease-[var(--ease-spring)] ${
        selected ? "bg-[var(--accent)] text-white shadow-[0_4px_18px_var(--accent-glow)]" : "text-[var(--text-secondary)]"
      }`}
      onMouseMove={() => onPoint(index)}
      onClick={() => onOpen(skill)}
    >
      <span className="flex size-[24px] shrink-0 items-center justify-center rounded-[7px] bg-black/25" aria-hidden="true">
        <tool.Icon size={14} strokeWidth={1.6} style={{ color: tool.color }} />
      </span>
      <span className="flex min-w-0 flex-1 flex-col">
        <span className={`truncate text-[13px] leading-[17px] font-medium ${selected ? "text-white" : "text-white/90"}`}>
          {skill.name}
        </span>
        <span className={`truncate text-[11px] leading-[14px] ${selected ? "text-white/75" : "text-[var(--text-tertiary)]"}`}>
          {skill.description !== "" ? skill.description : fallbackDescription}
        </span>
      </span>
      {selected && <CornerDownLeft size={14} className="shrink-0" aria-hidden="true" />}
    </button>
  );
}

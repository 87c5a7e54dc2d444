import {
  Compass,
  FolderOpen,
  LayoutGrid,
  PanelLeftClose,
  PanelLeftOpen,
  Pencil,
  Plus,
  RefreshCw,
  RotateCw,
  Search,
  ShieldCheck,
  Trash2,
  TriangleAlert,
} from "lucide-react";
import { useMemo, useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";
import { useLocation, useNavigate } from "react-router";
import appIcon from "../../assets/corvantis-app-icon.jpg";
import { SegmentedControl } from "../../components/SegmentedControl";
import { useI18n, type Lang } from "../../i18n";
import { errorText, pickFolder, revealPath } from "../../lib/shell";
import { useAppStore, type CustomFolder, type Inventory } from "../../store";
import {
  COLLAPSED_WIDTH,
  DEFAULT_WIDTH,
  clampWidth,
  folderLabel,
  readStoredCollapsed,
  readStoredWidth,
  storeCollapsed,
  storeWidth,
} from "./folders";
import { ENTRY_BASE, SectionHeading, SidebarEntry } from "./SidebarEntry";
import { OPEN_SPOTLIGHT_EVENT } from "./Spotlight";
import { toolCounts, toolInfo } from "./tools";

const MUTED_TILE = "rgba(245,245,247,0.36)";
const LANGUAGES: { key: Lang; label: string }[] = [
  { key: "en", label: "English" },
  { key: "pt-BR", label: "Português" },
];

function problemCount(inventory: Inventory | null): number {
  return inventory ? inventory.issues.length + inventory.orphans.length : 0;
}

function Count({ value, active, className = "" }: { value: number; active: boolean; className?: string }) {
  return (
    <span
      className={`shrink-0 text-[11px] tabular-nums ${active ? "text-[var(--text-secondary)]" : "text-[var(--text-tertiary)]"} ${className}`}
    >
      {value}
    </span>
  );
}

function Section({ delayMs, children, className = "" }: { delayMs: number; children: ReactNode; className?: string }) {
  return (
    <div className={`anim-fade-up flex flex-col gap-[2px] ${className}`} style={{ animationDelay: `${delayMs}ms` }}>
      {children}
    </div>
  );
}

function Logo() {
  return (
    <div className="logo-glass size-[36px] shrink-0">
      <img src={appIcon} alt="Corvantis" draggable={false} className="logo-mark size-full select-none" />
    </div>
  );
}

function Head({ collapsed }: { collapsed: boolean }) {
  const mac = /mac/i.test(navigator.userAgent);
  if (mac) {
    return (
      <div
        data-drag-region=""
        className={`flex h-[76px] shrink-0 items-end pb-[8px] ${collapsed ? "justify-center" : "px-[12px]"}`}
      >
        <Logo />
      </div>
    );
  }
  return <div className="flex h-[52px] shrink-0 items-center pl-[10px]">{!collapsed && <Logo />}</div>;
}

interface FolderRowProps {
  folder: CustomFolder;
  collapsed: boolean;
  onOpen: (path: string) => void;
  onRename: (path: string, label: string) => void;
}

function FolderRow({ folder, collapsed, onOpen, onRename }: FolderRowProps) {
  const { t } = useI18n();
  const rescanCustomFolder = useAppStore((s) => s.rescanCustomFolder);
  const removeCustomFolder = useAppStore((s) => s.removeCustomFolder);
  const label = folderLabel(folder.name, folder.path);

  if (collapsed) {
    const initial = Array.from(label)[0]?.toUpperCase() ?? "~";
    return (
      <button
        type="button"
        aria-label={label}
        title={label}
        className={`${ENTRY_BASE} justify-center border-transparent px-0 hover:bg-white/[0.04]`}
        onClick={() => onOpen(folder.path)}
      >
        <span className="flex size-[20px] items-center justify-center rounded-[7px] bg-[rgba(245,245,247,0.09)] font-mono text-[11px] text-[rgba(245,245,247,0.7)] transition-transform duration-200 group-hover:-translate-y-px">
          {initial}
        </span>
      </button>
    );
  }

  const action = (title: string, icon: ReactNode, run: () => void, danger = false) => (
    <button
      type="button"
      title={title}
      aria-label={title}
      className={`flex size-[24px] items-center justify-center rounded-[6px] text-[var(--text-secondary)] hover:bg-white/[0.08] ${
        danger ? "hover:text-[#ff8079]" : "hover:text-white"
      }`}
      onClick={run}
    >
      {icon}
    </button>
  );

  return (
    <div className="group/folder relative">
      <SidebarEntry
        icon={FolderOpen}
        color={MUTED_TILE}
        collapsed={false}
        title={folder.path}
        label={label}
        onClick={() => onOpen(folder.path)}
      />
      <div className="absolute top-1/2 right-[4px] flex -translate-y-1/2 items-center gap-[1px] rounded-[8px] bg-black/60 p-[2px] pointer-events-none opacity-0 backdrop-blur-md transition-opacity duration-200 group-focus-within/folder:pointer-events-auto group-focus-within/folder:opacity-100 group-hover/folder:pointer-events-auto group-hover/folder:opacity-100">
        {action(t("sb.revealFolder"), <FolderOpen size={11} />, () => {
          // A failed reveal is not reported.
          revealPath(folder.path).catch(() => undefined);
        })}
        {action(t("sb.rescanFolder"), <RotateCw size={11} />, () => void rescanCustomFolder(folder.path))}
        {action(t("sb.renameFolder"), <Pencil size={11} />, () => onRename(folder.path, label))}
        {action(t("sb.removeFolder"), <Trash2 size={11} />, () => void removeCustomFolder(folder.path), true)}
      </div>
    </div>
  );
}

function useWidthDrag() {
  const [width, setWidth] = useState(readStoredWidth);
  const [dragging, setDragging] = useState(false);
  const drag = useRef<{ startX: number; startWidth: number } | null>(null);

  const widthAt = (clientX: number) => {
    const d = drag.current;
    return d ? clampWidth(d.startWidth + clientX - d.startX) : width;
  };
  const handle = {
    onPointerDown(e: PointerEvent<HTMLDivElement>) {
      e.preventDefault();
      e.currentTarget.setPointerCapture?.(e.pointerId);
      drag.current = { startX: e.clientX, startWidth: width };
      setDragging(true);
    },
    onPointerMove(e: PointerEvent<HTMLDivElement>) {
      if (drag.current) setWidth(widthAt(e.clientX));
    },
    onPointerUp(e: PointerEvent<HTMLDivElement>) {
      if (!drag.current) return;
      const final = widthAt(e.clientX);
      drag.current = null;
      setDragging(false);
      setWidth(final);
      storeWidth(final);
    },
    onPointerCancel() {
      if (!drag.current) return;
      drag.current = null;
      setDragging(false);
      storeWidth(width);
    },
    onDoubleClick() {
      setWidth(DEFAULT_WIDTH);
      storeWidth(DEFAULT_WIDTH);
    },
  };
  return { width, dragging, handle };
}

/** The left column: search, screens, tools, custom folders and the footer. */
export function Sidebar() {
  const { t, lang, setLang } = useI18n();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const skills = useAppStore((s) => s.skills);
  const toolFilter = useAppStore((s) => s.toolFilter);
  const demo = useAppStore((s) => s.demo);
  const loading = useAppStore((s) => s.loading);
  const refreshing = useAppStore((s) => s.refreshing);
  const scanError = useAppStore((s) => s.scanError);
  const inventory = useAppStore((s) => s.inventory);
  const customFolders = useAppStore((s) => s.customFolders);
  const setToolFilter = useAppStore((s) => s.setToolFilter);
  const setFolderFilter = useAppStore((s) => s.setFolderFilter);
  const scan = useAppStore((s) => s.scan);
  const addCustomFolder = useAppStore((s) => s.addCustomFolder);
  const renameCustomFolder = useAppStore((s) => s.renameCustomFolder);
  const showToast = useAppStore((s) => s.showToast);

  const [collapsed, setCollapsed] = useState(readStoredCollapsed);
  const [pending, setPending] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [nameText, setNameText] = useState("");
  const { width, dragging, handle } = useWidthDrag();

  const counts = useMemo(() => toolCounts(skills), [skills]);
  const problems = problemCount(inventory);
  const onOtherScreen = pathname === "/discover" || pathname === "/hygiene";
  const busy = loading || refreshing;

  const toggleCollapsed = () => {
    setCollapsed((c) => {
      storeCollapsed(!c);
      return !c;
    });
  };
  const openFolder = (path: string) => {
    setFolderFilter(path);
    navigate("/");
  };
  const startRename = (path: string, label: string) => {
    setRenaming(path);
    setNameText(label);
  };
  const addFolder = async () => {
    try {
      const path = await pickFolder();
      if (path) {
        setPending(path);
        setNameText("");
      }
    } catch (e) {
      showToast(t("sb.pickerError", { msg: errorText(e) }));
    }
  };
  const onNameKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      const text = nameText;
      if (renaming !== null) {
        const path = renaming;
        setRenaming(null);
        setNameText("");
        void renameCustomFolder(path, text);
      } else if (pending !== null) {
        const path = pending;
        setPending(null);
        setNameText("");
        void addCustomFolder(path, text);
      }
    } else if (e.key === "Escape") {
      setRenaming(null);
      setPending(null);
      setNameText("");
    }
  };

  const naming = !collapsed && (renaming !== null || pending !== null);
  const issuesTitle = inventory?.issues.map((i) => `${i.name}: ${i.kind}`).join("\n");
  const rescanButton = (
    <button
      type="button"
      title={t("tb.rescanTitle")}
      aria-label={t("tb.rescanTitle")}
      className="flex size-[24px] shrink-0 items-center justify-center rounded-[7px] text-[var(--text-tertiary)] hover:bg-white/[0.06] hover:text-white"
      onClick={() => void scan()}
    >
      <RefreshCw size={13} strokeWidth={1.6} className={busy ? "animate-spin" : ""} />
    </button>
  );
  const errorMark = scanError !== null && (
    <span title={scanError} className="flex shrink-0 text-[#ff8079]" data-testid="scan-error">
      <TriangleAlert size={13} strokeWidth={1.8} aria-label={scanError} />
    </span>
  );
  const sideButton = (expand: boolean) => (
    <button
      type="button"
      title={t(expand ? "sb.expand" : "sb.collapse")}
      aria-label={t(expand ? "sb.expand" : "sb.collapse")}
      className="flex size-[24px] shrink-0 items-center justify-center rounded-[7px] text-[var(--text-tertiary)] hover:bg-white/[0.06] hover:text-white"
      onClick={toggleCollapsed}
    >
      {expand ? <PanelLeftOpen size={14} strokeWidth={1.6} /> : <PanelLeftClose size={14} strokeWidth={1.6} />}
    </button>
  );

  return (
    <aside
      aria-label="Corvantis"
      className="sidebar flex h-full shrink-0 flex-col"
      data-collapsed={collapsed ? "true" : "false"}
      style={{
        width: collapsed ? COLLAPSED_WIDTH : width,
        transition: dragging ? "none" : "width 200ms var(--ease-spring)",
      }}
    >
      <Head collapsed={collapsed} />
      <div className={`flex min-h-0 flex-1 flex-col overflow-x-hidden overflow-y-auto ${collapsed ? "px-[10px]" : "px-[10px]"}`}>
        <Section delayMs={0}>
          <SidebarEntry
            icon={Search}
            color={MUTED_TILE}
            collapsed={collapsed}
            title={collapsed ? t("tb.search") : undefined}
            ariaLabel={collapsed ? t("tb.search") : undefined}
            className="!text-[var(--text-tertiary)] hover:!text-white [&>span:first-child]:group-hover:!text-white"
            label={t("tb.search")}
            trailing={
              <span className="shrink-0 rounded-full bg-white/[0.07] px-[6px] text-[10px] text-[var(--text-tertiary)] ring-1 ring-white/10 group-hover:text-white">
                ⌘K
              </span>
            }
            onClick={() => window.dispatchEvent(new CustomEvent(OPEN_SPOTLIGHT_EVENT))}
          />
          <SidebarEntry
            icon={LayoutGrid}
            color="var(--accent)"
            collapsed={collapsed}
            title={t("sb.allSkills")}
            label={t("sb.allSkills")}
            active={toolFilter === "all" && !onOtherScreen}
            trailing={<Count value={skills.length} active={toolFilter === "all" && !onOtherScreen} />}
            onClick={() => {
              setToolFilter("all");
              navigate("/");
            }}
          />
          <SidebarEntry
            icon={Compass}
            color="#bf5af2"
            collapsed={collapsed}
            title={t("sb.discover")}
            label={t("sb.discover")}
            active={pathname === "/discover"}
            trailing={
              <span className="shrink-0 text-[10px] font-medium tracking-wider text-[#cda2ffcc]">{t("sb.newBadge")}</span>
            }
            onClick={() => navigate("/discover")}
          />
          <SidebarEntry
            icon={ShieldCheck}
            color={problems > 0 ? "#ff9f0a" : "#30d158"}
            collapsed={collapsed}
            title={t("sb.hygiene")}
            label={t("sb.hygiene")}
            active={pathname === "/hygiene"}
            trailing={
              problems > 0 && <span className="shrink-0 text-[11px] tabular-nums text-[#ffc266]">{problems}</span>
            }
            onClick={() => navigate("/hygiene")}
          />
        </Section>

        <Section delayMs={50}>
          <SectionHeading label={t("sb.tools")} collapsed={collapsed} />
          {counts.map(({ id, count }) => {
            const tool = toolInfo(id);
            const active = toolFilter === id;
            return (
              <SidebarEntry
                key={id}
                icon={tool.Icon}
                color={tool.color}
                collapsed={collapsed}
                title={tool.label}
                label={tool.label}
                active={active}
                trailing={<Count value={count} active={active} />}
                onClick={() => {
                  setToolFilter(active ? "all" : id);
                  navigate("/");
                }}
              />
            );
          })}
        </Section>

        <Section delayMs={100}>
          <SectionHeading label={t("sb.customFolders")} collapsed={collapsed} />
          {customFolders.map((folder) => (
            <FolderRow
              key={folder.path}
              folder={folder}
              collapsed={collapsed}
              onOpen={openFolder}
              onRename={startRename}
            />
          ))}
          {naming ? (
            <input
              key={renaming ?? pending ?? ""}
              autoFocus
              value={nameText}
              placeholder={t("sb.folderNamePh")}
              aria-label={t("sb.folderNamePh")}
              className="panel-inset mt-[2px] h-[28px] w-full px-[10px] text-[12px] text-white outline-none placeholder:text-[var(--text-tertiary)] focus:border-[#0a84ff80]"
              onChange={(e) => setNameText(e.target.value)}
              onKeyDown={onNameKey}
            />
          ) : (
            <button
              type="button"
              title={collapsed ? t("sb.addFolder") : undefined}
              aria-label={collapsed ? t("sb.addFolder") : undefined}
              className={`group flex h-[36px] w-full items-center gap-[10px] rounded-[10px] text-[12.5px] text-[var(--text-tertiary)] hover:text-white active:scale-[0.985] ${
                collapsed ? "justify-center" : "px-[8px]"
              }`}
              onClick={() => void addFolder()}
            >
              <span className="flex size-[20px] shrink-0 items-center justify-center rounded-[7px] border border-dashed border-[var(--hairline-strong)] text-[var(--text-tertiary)] transition-all duration-200 group-hover:-translate-y-px group-hover:border-white/25 group-hover:text-white">
                <Plus size={12} strokeWidth={1.6} />
              </span>
              {!collapsed && <span className="truncate">{t("sb.addFolder")}</span>}
            </button>
          )}
        </Section>
      </div>

      <Section delayMs={150} className="shrink-0 px-[10px] pt-[8px] pb-[12px]">
        {collapsed ? (
          <div className="flex flex-col items-center gap-[6px]">
            <div className="h-px w-[24px] bg-[var(--hairline)]" aria-hidden="true" />
            {errorMark}
            {rescanButton}
            {sideButton(true)}
          </div>
        ) : (
          <>
            {inventory && problems > 0 && (
              <button
                type="button"
                title={issuesTitle}
                className="mb-[8px] flex w-full items-center gap-[6px] rounded-[10px] border border-[#ff9f0a33] bg-[#ff9f0a0f] px-[10px] py-[6px] text-left text-[11px] text-[#ffc266] hover:bg-[#ff9f0a1a]"
                onClick={() => navigate("/hygiene")}
              >
                <TriangleAlert size={12} strokeWidth={1.8} className="shrink-0" />
                <span className="truncate">
                  {problems} {t("sb.inventoryIssues")}
                </span>
              </button>
            )}
            <div className="h-px bg-[var(--hairline)]" aria-hidden="true" />
            <div className="flex items-center gap-[6px] pt-[8px] pb-[8px]">
              <span className="size-[6px] shrink-0 rounded-full bg-[#30d158] shadow-[0_0_6px_rgba(48,209,88,0.6)]" />
              <span className="caption min-w-0 flex-1 truncate tabular-nums">
                {t("sb.skillsOnDisk", { n: skills.length })}
                {demo && ` · ${t("sb.demo")}`}
              </span>
              {errorMark}
              {rescanButton}
              {sideButton(false)}
            </div>
            <SegmentedControl options={LANGUAGES} value={lang} onChange={setLang} ariaLabel="English / Português" className="self-start" />
          </>
        )}
      </Section>

      {!collapsed && (
        <div
          role="separator"
          aria-orientation="vertical"
          className={`absolute top-0 right-0 bottom-0 z-10 w-[5px] cursor-col-resize transition-colors ${
            dragging ? "bg-[#0a84ff66]" : "hover:bg-[#0a84ff4d]"
          }`}
          {...handle}
        />
      )}
    </aside>
  );
}

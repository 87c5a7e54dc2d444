// The discovery screen's state and its three catalog commands. Answers that
// arrive after the screen was left, after a newer search, or (for previews)
// after a later preview started are dropped, so what is shown always belongs
// to the last thing the user asked for.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { skillRoute } from "../../app/routeSkillId";
import { useI18n } from "../../i18n";
import {
  conflictIn,
  effectiveDestination,
  installedSkill,
  matchingSkills,
  offeredDestinations,
  toCatalogSkills,
  toSkillMd,
  type CatalogSkill,
  type SkillMd,
} from "../../lib/catalog";
import { errorText, invoke, isInShell, listen, revealPath, type Unlisten } from "../../lib/shell";
import { useAppStore } from "../../store";
import { FIXED_ENTRIES, sampleSkillMd } from "./catalogSamples";

export const PROGRESS_EVENT = "discover-download-progress";

const DEMO_SEARCH_MS = 450;
const DEMO_FETCH_MS = 350;
const DEMO_INSTALL_MS = 500;

const wait = (ms: number) => new Promise<void>((done) => setTimeout(done, ms));

export interface Progress {
  current: number;
  total: number;
}

export function useDiscover() {
  const inShell = isInShell();
  const { t } = useI18n();
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const skills = useAppStore((s) => s.skills);
  const destinations = useAppStore((s) => s.destinations);

  const [input, setInput] = useState("");
  const [lastQuery, setLastQuery] = useState("");
  const [results, setResults] = useState<CatalogSkill[] | null>(null);
  const [searching, setSearching] = useState(false);
  const [searchError, setSearchError] = useState<string | null>(null);
  const [selected, setSelected] = useState<CatalogSkill | null>(null);
  const [fetched, setFetched] = useState<SkillMd | null>(null);
  const [fetching, setFetching] = useState(false);
  const [fetchError, setFetchError] = useState<string | null>(null);
  const [progress, setProgress] = useState<Progress | null>(null);
  const [chosen, setChosen] = useState("Global");
  const [installing, setInstalling] = useState(false);
  const [installedPath, setInstalledPath] = useState<string | null>(null);
  const [installError, setInstallError] = useState<string | null>(null);

  const alive = useRef(true);
  const searchSeq = useRef(0);
  const previewSeq = useRef(0);
  const paramsHandled = useRef(false);
  const selectedIdRef = useRef<string | undefined>(undefined);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const offered = useMemo(() => offeredDestinations(destinations, inShell), [destinations, inShell]);
  const effective = effectiveDestination(offered, chosen);
  const effectiveRecord = offered.find((d) => d.id === effective);
  const matches = useMemo(() => matchingSkills(skills, selected), [skills, selected]);
  const conflict = conflictIn(matches, effectiveRecord);

  /** Runs one search; gives the hits, or null when it failed or was overtaken. */
  const search = useCallback(
    async (text: string): Promise<CatalogSkill[] | null> => {
      const query = text.trim();
      if (query === "") return null;
      const seq = ++searchSeq.current;
      previewSeq.current++;
      selectedIdRef.current = undefined;
      setSearching(true);
      setSearchError(null);
      setResults(null);
      setSelected(null);
      setFetched(null);
      setFetching(false);
      setFetchError(null);
      setProgress(null);
      setLastQuery(query);
      const current = () => alive.current && seq === searchSeq.current;
      try {
        let hits: CatalogSkill[];
        if (inShell) {
          hits = toCatalogSkills(await invoke("search_skills", { query }));
        } else {
          await wait(DEMO_SEARCH_MS);
          hits = [...FIXED_ENTRIES];
        }
        if (!current()) return null;
        setResults(hits);
        setSearching(false);
        return hits;
      } catch (e) {
        if (current()) {
          setSearchError(errorText(e));
          setSearching(false);
        }
        return null;
      }
    },
    [inShell],
  );

  const preview = useCallback(
    async (result: CatalogSkill) => {
      const seq = ++previewSeq.current;
      selectedIdRef.current = result.id;
      setSelected(result);
      setFetched(null);
      setFetchError(null);
      setProgress(null);
      setInstalledPath(null);
      setInstallError(null);
      setFetching(true);
      const current = () => alive.current && seq === previewSeq.current;
      try {
        let md: SkillMd;
        if (inShell) {
          md = toSkillMd(await invoke("fetch_skill_md", { id: result.id }));
        } else {
          await wait(DEMO_FETCH_MS);
          md = sampleSkillMd(result);
        }
        if (!current()) return;
        setFetched(md);
      } catch (e) {
        if (!current()) return;
        setFetchError(errorText(e));
      }
      setFetching(false);
    },
    [inShell],
  );

  /** A result row or a suggestion: an installed skill opens its detail instead of a preview. */
  const select = useCallback(
    (result: CatalogSkill, fromSuggestion = false) => {
      const installed = matchingSkills(useAppStore.getState().skills, result)[0];
      if (installed) {
        navigate(skillRoute(installed.id));
        return;
      }
      if (fromSuggestion) setResults([result]);
      void preview(result);
    },
    [navigate, preview],
  );

  // Progress of the selected preview's companion downloads; other ids are ignored.
  // The selected id is read from a ref set as the preview starts: the back end
  // may report the first file before the screen has rendered the selection.
  useEffect(() => {
    if (!inShell) return;
    let removed = false;
    let unlisten: Unlisten | undefined;
    listen(PROGRESS_EVENT, (payload) => {
      const p = (payload ?? {}) as Partial<Record<"current" | "id" | "total", unknown>>;
      if (selectedIdRef.current === undefined || p.id !== selectedIdRef.current) return;
      if (typeof p.current === "number" && typeof p.total === "number") setProgress({ current: p.current, total: p.total });
    }).then(
      (off) => {
        if (removed) off();
        else unlisten = off;
      },
      () => undefined,
    );
    return () => {
      removed = true;
      unlisten?.();
    };
  }, [inShell]);

  // The address's q (search on entry) and sel (preview the first hit), read once.
  useEffect(() => {
    if (paramsHandled.current) return;
    paramsHandled.current = true;
    const q = params.get("q");
    const sel = params.get("sel");
    if (!q) return;
    setInput(q);
    void search(q).then((hits) => {
      if (hits && hits.length > 0 && sel) void preview(hits[0]);
    });
  }, [params, search, preview]);

  const canInstall = selected !== null && fetched !== null && !installing && installedPath === null && !conflict;

  const install = useCallback(async () => {
    if (!canInstall || !selected || !fetched) return;
    // The install belongs to the preview shown now, whatever is selected by the time it answers.
    const seq = previewSeq.current;
    const name = selected.name;
    const dest = effective;
    const current = () => alive.current && seq === previewSeq.current;
    setInstalling(true);
    setInstallError(null);
    setInstalledPath(null);
    if (!inShell) {
      await wait(DEMO_INSTALL_MS);
      if (current()) setInstalledPath(`~/.agents/skills/${name}/SKILL.md (demo)`);
      if (alive.current) setInstalling(false);
      return;
    }
    try {
      const answer = await invoke("install_skill", { dest, name, content: fetched.content, files: fetched.files });
      if (current()) setInstalledPath(String(answer));
      await useAppStore.getState().scan();
      useAppStore.getState().showToast(t("d.installedToast", { name, dest }));
    } catch (e) {
      if (current()) setInstallError(errorText(e));
    }
    if (alive.current) setInstalling(false);
  }, [canInstall, selected, fetched, effective, inShell, t]);

  const viewInstalled = useCallback(() => {
    if (!installedPath || !selected) return;
    const skill = installedSkill(useAppStore.getState().skills, installedPath, selected.name, effectiveRecord);
    if (skill) navigate(skillRoute(skill.id));
  }, [installedPath, selected, effectiveRecord, navigate]);

  const revealInstalled = useCallback(() => {
    if (installedPath) void revealPath(installedPath).catch(() => undefined);
  }, [installedPath]);

  return {
    inShell,
    input,
    setInput,
    lastQuery,
    results,
    searching,
    searchError,
    selected,
    fetched,
    fetching,
    fetchError,
    progress,
    offered,
    effective,
    setChosen,
    matches,
    conflict,
    installing,
    installedPath,
    installError,
    canInstall,
    search,
    select,
    install,
    viewInstalled,
    revealInstalled,
  };
}

export type DiscoverState = ReturnType<typeof useDiscover>;

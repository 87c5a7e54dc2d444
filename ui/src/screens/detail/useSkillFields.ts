// The pane's editable copy of the shown skill: front-matter rows, body, the
// name and description inputs and the dirty flag, derived from the store's
// record and re-derived whenever that record's text changes (loaded, saved,
// replaced by a rescan) or the record comes or goes.

import { useCallback, useEffect, useRef, useState } from "react";
import {
  firstLine,
  frontMatterField,
  parseFrontMatter,
  serializeFrontMatter,
  withFrontMatterField,
  withFrontMatterFirstLine,
  type FrontMatterRow,
} from "../../lib/frontmatter";
import { recordSkillOpen, type UsageEntry } from "../../lib/usage";
import { useAppStore, type UiSkill } from "../../store";

export interface SkillFields {
  rows: FrontMatterRow[];
  body: string;
  name: string;
  description: string;
  dirty: boolean;
  /**
   * The fields hold the skill's text as read from disk (or the demo sample).
   * Until then there is nothing safe to save: the rows and body are empty,
   * and writing them would replace the file's whole text.
   */
  loaded: boolean;
  usage: UsageEntry;
  setName: (value: string) => void;
  setDescription: (value: string) => void;
  setBody: (value: string) => void;
  updateRow: (index: number, change: Partial<Pick<FrontMatterRow, "key" | "raw">>) => void;
  removeRow: (index: number) => void;
  addRow: () => void;
  markSaved: () => void;
  /** Throws the edits away and shows the record's text again. */
  revert: () => void;
  /** The whole text to save: the rows' block and the body. */
  text: () => string;
}

export function useSkillFields(id: string, skill: UiSkill | undefined, demo: boolean): SkillFields {
  const loadSkillContent = useAppStore((s) => s.loadSkillContent);
  const [rows, setRows] = useState<FrontMatterRow[]>([]);
  const [body, setBodyState] = useState("");
  const [name, setNameState] = useState("");
  const [description, setDescriptionState] = useState("");
  const [dirty, setDirty] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const [usage, setUsage] = useState<UsageEntry>({ opens: 0, lastOpened: 0 });

  const latest = useRef({ skill, rows, body, demo, dirty, loaded });
  latest.current = { skill, rows, body, demo, dirty, loaded };

  const reset = useCallback((record: UiSkill | undefined) => {
    setRows([]);
    setBodyState("");
    setNameState(record?.name ?? "");
    setDescriptionState(record?.description ?? "");
    setDirty(false);
    setLoaded(false);
  }, []);

  const derive = useCallback((record: UiSkill) => {
    const doc = parseFrontMatter(record.content);
    setRows(doc.rows);
    setBodyState(doc.body);
    // The name input holds one line; lines that continue the name row are
    // not part of it and are kept as they are when the name is edited.
    setNameState(firstLine(frontMatterField(doc.rows, "name")) || record.name);
    setDescriptionState(frontMatterField(doc.rows, "description") || record.description);
    setDirty(false);
    setLoaded(true);
  }, []);

  // A rescan replaces the record about a second after every save (the
  // watcher sees the write) and reloads the text: edits typed since then
  // are kept, still unsaved, instead of vanishing without a word. Edits
  // typed before any text was read are not kept: they lack the file's rest.
  const arrive = useCallback(
    (record: UiSkill, sameSkill: boolean) => {
      const now = latest.current;
      if (sameSkill && now.loaded && now.dirty && serializeFrontMatter(now.rows, now.body) !== record.content) return;
      derive(record);
    },
    [derive],
  );

  // What was shown when the fields were last derived: a new id counts an
  // opening, and a new id or a record that came or went starts from the
  // record's own name and description, which stay when its text cannot be read.
  const shown = useRef<{ id: string; present: boolean } | null>(null);
  const present = skill !== undefined;
  const content = skill?.content ?? "";

  useEffect(() => {
    const record = latest.current.skill;
    const before = shown.current;
    shown.current = { id, present };
    if (before?.id !== id && id !== "") setUsage(recordSkillOpen(id));
    const fresh = before?.id !== id || before.present !== present;
    if (fresh) reset(record);
    if (!record) return;
    // Until the text arrives the fields stay as they are; its arrival
    // changes `content` and brings this effect back.
    if (record.content === "" && !demo) {
      // An empty file's text leaves `content` as it was, so its arrival is
      // taken from the answer.
      void loadSkillContent(record.path).then((text) => {
        const now = latest.current.skill;
        if (text === "" && now?.path === record.path && now.content === "") arrive(now, true);
      });
      return;
    }
    arrive(record, !fresh);
  }, [id, present, content, demo, loadSkillContent, reset, arrive]);

  const setName = useCallback((value: string) => {
    setNameState(value);
    setRows((r) => withFrontMatterFirstLine(r, "name", value));
    setDirty(true);
  }, []);

  const setDescription = useCallback((value: string) => {
    setDescriptionState(value);
    setRows((r) => withFrontMatterField(r, "description", value));
    setDirty(true);
  }, []);

  const setBody = useCallback((value: string) => {
    setBodyState(value);
    setDirty(true);
  }, []);

  const updateRow = useCallback((index: number, change: Partial<Pick<FrontMatterRow, "key" | "raw">>) => {
    setRows((r) => r.map((row, i) => (i === index ? { ...row, ...change } : row)));
    setDirty(true);
  }, []);

  const removeRow = useCallback((index: number) => {
    setRows((r) => r.filter((_, i) => i !== index));
    setDirty(true);
  }, []);

  const addRow = useCallback(() => {
    setRows((r) => [...r, { key: "", raw: "" }]);
    setDirty(true);
  }, []);

  const markSaved = useCallback(() => setDirty(false), []);

  const revert = useCallback(() => {
    const { skill: record, demo: isDemo } = latest.current;
    if (!record) reset(undefined);
    else if (record.content !== "" || isDemo) derive(record);
    else setDirty(false);
  }, [reset, derive]);

  const text = useCallback(() => serializeFrontMatter(latest.current.rows, latest.current.body), []);

  return {
    rows,
    body,
    name,
    description,
    dirty,
    loaded,
    usage,
    setName,
    setDescription,
    setBody,
    updateRow,
    removeRow,
    addRow,
    markSaved,
    revert,
    text,
  };
}

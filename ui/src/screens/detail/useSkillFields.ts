// The pane's editable copy of the shown skill: front-matter rows, body, the
// name and description inputs and the dirty flag, derived from the store's
// record and re-derived whenever that record's text changes (loaded, saved,
// replaced by a rescan) or the record comes or goes.

import { useCallback, useEffect, useRef, useState } from "react";
import {
  firstLine,
  frontMatterField,
  lineBreakOf,
  parseFrontMatter,
  serializeFrontMatter,
  withFrontMatterField,
  withFrontMatterValue,
  withLineBreak,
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
  // The text area hands back line feeds only. The body keeps them while it
  // is edited (writing others back into the text area would move its caret)
  // and is saved with the line breaks it was read with, so lines the user
  // did not touch keep theirs.
  const bodyLineBreak = useRef<"\r\n" | "\n">("\n");
  const serialize = useCallback(
    (r: readonly FrontMatterRow[], b: string) => serializeFrontMatter(r, withLineBreak(b, bodyLineBreak.current)),
    [],
  );

  const latest = useRef({ skill, rows, body, demo, dirty, loaded });
  latest.current = { skill, rows, body, demo, dirty, loaded };

  const reset = useCallback((record: UiSkill | undefined) => {
    setRows([]);
    setBodyState("");
    bodyLineBreak.current = "\n";
    setNameState(record?.name ?? "");
    setDescriptionState(record?.description ?? "");
    setDirty(false);
    setLoaded(false);
  }, []);

  const derive = useCallback((record: UiSkill) => {
    const doc = parseFrontMatter(record.content);
    setRows(doc.rows);
    setBodyState(doc.body);
    bodyLineBreak.current = lineBreakOf(doc.body);
    // The name input holds one line: the first of the name's value.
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
      if (sameSkill && now.loaded && now.dirty && serialize(now.rows, now.body) !== record.content) return;
      derive(record);
    },
    [derive, serialize],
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
    setRows((r) => withFrontMatterValue(r, "name", value));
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

  const text = useCallback(() => serialize(latest.current.rows, latest.current.body), [serialize]);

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

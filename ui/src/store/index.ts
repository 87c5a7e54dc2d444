export { useAppStore, initialState, QUERY_KEY, TOKENS_KEY, COLLECTIONS_KEY, TOAST_MS } from "./useAppStore";
export { SAMPLE_SKILLS } from "./samples";
export {
  toolFromString,
  isUnderPath,
  tagProjectSkills,
  mergeScanResult,
  toUiSkill,
  toUiSkills,
  toCustomFolders,
  toDestinations,
  toInventory,
} from "./helpers";
export * from "./types";

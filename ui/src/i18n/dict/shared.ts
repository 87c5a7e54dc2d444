// Texts shown by more than one screen, and the search and rescan actions of
// the sidebar. Each screen keeps its own keys in the file named for its prefix.
export default {
  en: {
    "sb.allSkills": "All Skills",
    "sb.revealFolder": "Reveal folder",
    "sb.demo": "demo",
    "list.tokens": "Tokens",
    "detail.needsMetadata": "needs metadata",
    "detail.editor": "Editor",
    "tb.search": "Search",
    "tb.rescanTitle": "Rescan skills on disk",
  },
  pt: {
    "sb.allSkills": "Todas as skills",
    "sb.revealFolder": "Revelar pasta",
    "sb.demo": "demo",
    "list.tokens": "Tokens",
    "detail.needsMetadata": "faltam metadados",
    "detail.editor": "Editor",
    "tb.search": "Buscar",
    "tb.rescanTitle": "Re-escanear skills no disco",
  },
};

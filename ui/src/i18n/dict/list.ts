// Texts of the skill list; "list.tokens" is shared and lives in shared.ts.
export default {
  en: {
    "list.sortAria": "Sort",
    "list.name": "Name",
    "list.newest": "Newest",
    "list.oldest": "Oldest",
    "list.scanning": "Scanning disk…",
    "list.noneFound": "No skills found",
    "list.emptyDemo":
      "This is the demo dataset, shown because the page runs in a browser without the Corvantis application. Run the application (for example with scripts/run.sh) to scan the real skills on your disk.",
    "list.emptyReal":
      "Skills are searched in ~/.agents/skills, ~/.openclaw/plugin-skills, ~/.claude/skills, ~/.codex/skills, ~/.cursor/skills, ~/.config/amp/skills and ~/.codeium/windsurf/memories.",
    "list.rescan": "Rescan",
    "list.count": "{n} of {m} skills",
    "list.noDescription": "No description in frontmatter — needs metadata",
    "list.installedLocations": "installed in {n} locations",
  },
  pt: {
    "list.sortAria": "Ordenação",
    "list.name": "Nome",
    "list.newest": "Mais recentes",
    "list.oldest": "Mais antigas",
    "list.scanning": "Escaneando disco…",
    "list.noneFound": "Nenhuma skill encontrada",
    "list.emptyDemo":
      "Este é o dataset demo, mostrado porque a página roda num navegador sem o aplicativo Corvantis. Rode o aplicativo (por exemplo com scripts/run.sh) para escanear as skills reais do seu disco.",
    "list.emptyReal":
      "Skills são procuradas em ~/.agents/skills, ~/.openclaw/plugin-skills, ~/.claude/skills, ~/.codex/skills, ~/.cursor/skills, ~/.config/amp/skills e ~/.codeium/windsurf/memories.",
    "list.rescan": "Re-escanear",
    "list.count": "{n} de {m} skills",
    "list.noDescription": "Sem descrição no frontmatter — faltam metadados",
    "list.installedLocations": "instalada em {n} lugares",
  },
};

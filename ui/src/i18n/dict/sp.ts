// Texts of the spotlight.
export default {
  en: {
    "sp.placeholder": "Search skills…",
    "sp.noResults": "No results for “{query}”",
    "sp.open": "open",
    "sp.navigate": "↑↓ navigate",
    "sp.indexed": "{n} skills indexed",
  },
  pt: {
    "sp.placeholder": "Buscar skills reais…",
    "sp.noResults": "Nenhum resultado para “{query}”",
    "sp.open": "abrir",
    "sp.navigate": "↑↓ navegar",
    "sp.indexed": "{n} skills indexadas",
  },
};

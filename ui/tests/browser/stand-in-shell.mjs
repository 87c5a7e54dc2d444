// A stand-in for the object that the application shell injects, for pages
// opened by the harness: pass it as `initScript` with the scanned records as
// `initArg`. It answers the first loads of the frame and refuses the rest.
export function standInShell(skills) {
  const answers = {
    scan_skills: skills,
    get_custom_folders: [],
    diagnose_inventory: { total_skills: skills.length, total_bytes: 0, issues: [], orphans: [] },
    list_destinations: [],
    watch_skills: null,
  };
  window.__CORVANTIS_IPC__ = Object.freeze({
    invoke: (cmd) => (cmd in answers ? Promise.resolve(answers[cmd]) : Promise.reject(`Command ${cmd} not found`)),
    listen: () => Promise.resolve(() => {}),
  });
}

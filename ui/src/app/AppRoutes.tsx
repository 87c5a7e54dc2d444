import { Route, Routes } from "react-router";
import { DiscoverPage } from "../screens/discover/DiscoverPage";
import { HygienePage } from "../screens/hygiene/HygienePage";
import { AppShell } from "./AppShell";
import { SkillsPage } from "./SkillsPage";

// No catch-all: a path outside this table shows nothing, not even the frame.
export function AppRoutes() {
  return (
    <Routes>
      <Route element={<AppShell />}>
        <Route path="/" element={<SkillsPage />} />
        <Route path="/skills/:id" element={<SkillsPage />} />
        <Route path="/discover" element={<DiscoverPage />} />
        <Route path="/hygiene" element={<HygienePage />} />
      </Route>
    </Routes>
  );
}

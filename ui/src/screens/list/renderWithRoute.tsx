// Renders a screen for tests inside the language provider and a memory
// router, with the current path shown in an element of test id "path".
import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { MemoryRouter, useLocation } from "react-router";
import { I18nProvider } from "../../i18n";

function PathProbe() {
  const { pathname } = useLocation();
  return <output data-testid="path">{pathname}</output>;
}

export function renderWithRoute(ui: ReactNode, path = "/") {
  return render(
    <I18nProvider>
      <MemoryRouter initialEntries={[path]}>
        {ui}
        <PathProbe />
      </MemoryRouter>
    </I18nProvider>,
  );
}

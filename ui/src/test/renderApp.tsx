import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { App } from "../App";
import { installFakeShell } from "./fakeShell";
import type { FakeShellOptions, Route } from "./fakeShell";

/** Renders the whole page over a fake shell and waits for the start sequence to end. */
export async function renderApp(routes: Record<string, Route | unknown>, options: FakeShellOptions = {}) {
  const shell = installFakeShell(routes, options);
  // No pause between keystrokes: the screens react to each change, not to timing.
  const user = userEvent.setup({ delay: null });
  const view = render(<App />);
  await screen.findByRole("contentinfo");
  return { shell, user, ...view };
}

import { useEffect, type ReactNode } from "react";
import { AppProvider, useApp } from "./context/AppContext";
import { LoadingScreen } from "./components/LoadingScreen";
import { LoginScreen } from "./components/LoginScreen";
import { SetupScreen } from "./components/SetupScreen";
import { StatusBar } from "./components/StatusBar";
import { keepTabInPage } from "./lib/focusTrap";
import { lateModule, useLateModule } from "./lib/lateModule";
// The workspace's styles stay in the page's one stylesheet, before the narrow-window rules, though
// its code loads later. One stylesheet per area, in this order: a later area may override an earlier one.
import "./styles/workspace/shared.css";
import "./styles/workspace/sidebar.css";
import "./styles/workspace/list.css";
import "./styles/workspace/detail.css";
import "./styles/workspace/dialog-form.css";
import "./styles/workspace/generator.css";
import "./styles/workspace/settings.css";
import "./styles/workspace/security.css";
import "./styles/workspace/long-texts.css";

// The signed-in part of the page, which no first screen of a start runs (a restored session waits
// for it on the loading screen).
const workspaceModule = lateModule(() => import("./components/Workspace"));

/** The backdrop and glass window that every screen sits in. */
function Shell({ children }: { children: ReactNode }) {
  return (
    <div className="desktop-shell">
      <div className="ambient ambient-one" />
      <div className="ambient ambient-two" />
      <div className="app-window">{children}</div>
    </div>
  );
}

export function AppRoot() {
  const { isAuthenticated, isFirstTime, loading } = useApp();
  const showsWorkspace = !loading && !isFirstTime && isAuthenticated;
  const workspace = useLateModule(workspaceModule, loading ? "none" : showsWorkspace ? "now" : "after-paint");

  if (loading || (showsWorkspace && workspace === undefined)) {
    return (
      <Shell>
        <LoadingScreen />
      </Shell>
    );
  }

  // The first run wins over a restored session: no vault means set-up, whatever else holds.
  let screen: ReactNode;
  if (isFirstTime) screen = <SetupScreen />;
  else if (workspace !== undefined && isAuthenticated) screen = <workspace.Workspace />;
  else screen = <LoginScreen />;

  return (
    <Shell>
      <div className="app-content">{screen}</div>
      <StatusBar />
    </Shell>
  );
}

export function App() {
  useEffect(keepTabInPage, []);
  return (
    <AppProvider>
      <AppRoot />
    </AppProvider>
  );
}

export default App;

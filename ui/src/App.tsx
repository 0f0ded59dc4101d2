import { useEffect, type ReactNode } from "react";
import { AppProvider, useApp } from "./context/AppContext";
import { LoadingScreen } from "./components/LoadingScreen";
import { LoginScreen } from "./components/LoginScreen";
import { SetupScreen } from "./components/SetupScreen";
import { StatusBar } from "./components/StatusBar";
import { Workspace } from "./components/Workspace";
import { keepTabInPage } from "./lib/focusTrap";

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

  if (loading) {
    return (
      <Shell>
        <LoadingScreen />
      </Shell>
    );
  }

  // The first run wins over a restored session: no vault means set-up, whatever else holds.
  let screen: ReactNode;
  if (isFirstTime) screen = <SetupScreen />;
  else if (isAuthenticated) screen = <Workspace />;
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

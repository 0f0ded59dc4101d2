import { useEffect, useRef } from "react";
import type { ReactNode } from "react";
import { AppProvider, useApp } from "./context/AppContext";
import { LoadingScreen } from "./components/LoadingScreen";
import { LoginScreen } from "./components/LoginScreen";
import { SetupScreen } from "./components/SetupScreen";
import { StatusBar } from "./components/StatusBar";
import { useDeferredScreens, usePrefetchAfterPaint } from "./hooks/useDeferredScreens";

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
  // The workspace's script comes after the first screen; it is fetched once that screen is painted.
  const workspaceDue = !loading && !isFirstTime && isAuthenticated;
  const deferred = useDeferredScreens(workspaceDue);
  usePrefetchAfterPaint(!loading);
  const mainShown = useRef(false);
  const mainTree = !loading && !(workspaceDue && deferred === null && !mainShown.current);
  useEffect(() => {
    if (mainTree) mainShown.current = true;
  });

  // A restored session whose workspace script is still on its way stays on the loading screen: the
  // loading screen is only ever followed by the first real screen.
  if (!mainTree) {
    return (
      <Shell>
        <LoadingScreen />
      </Shell>
    );
  }

  // The first run wins over a restored session: no vault means set-up, whatever else holds.
  let screen: ReactNode;
  if (isFirstTime) screen = <SetupScreen />;
  else if (isAuthenticated) screen = deferred !== null ? <deferred.Workspace /> : null;
  else screen = <LoginScreen />;

  return (
    <Shell>
      <div className="app-content">{screen}</div>
      <StatusBar />
    </Shell>
  );
}

export function App() {
  return (
    <AppProvider>
      <AppRoot />
    </AppProvider>
  );
}

export default App;

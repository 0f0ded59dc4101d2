import { createContext, useContext, useEffect, useMemo, useState } from "react";
import type { ReactNode } from "react";
import {
  cmdAddCredential,
  cmdAssignCollection,
  cmdCreateCollection,
  cmdDeleteCollection,
  cmdDeleteCredential,
  cmdGetAllCollections,
  cmdGetCollections,
  cmdGetCredentials,
  cmdGetSessionStatus,
  cmdHasVault,
  cmdInitializeVault,
  cmdLogin,
  cmdLogout,
  cmdRenameCollection,
  cmdSearchCredentials,
  cmdToggleFavorite,
  cmdUpdateCredential,
  cmdVerifyLoginOtp,
  cmdVerifyOtpSetup,
} from "../api/commands";
import type {
  Collection,
  CollectionCount,
  CreateCredentialRequest,
  CredentialPlaintext,
} from "../api/types";
import { useOnceBeforePaint } from "../hooks/useOnce";

export const THEME_KEY = "bx_theme";
export const SESSION_KEY = "bx_session_active";

/** "light", "dark" or "system"; any other stored text is kept as it stands. */
export type Theme = string;

export interface AppContextValue {
  isAuthenticated: boolean;
  isFirstTime: boolean;
  loading: boolean;
  credentials: CredentialPlaintext[];
  theme: Theme;
  setTheme: (value: Theme) => void;
  initializeVault: (masterPassword: string) => Promise<string>;
  verifyOTPSetup: (code: string) => Promise<boolean>;
  login: (masterPassword: string) => Promise<void>;
  verifyLoginOTP: (code: string) => Promise<CredentialPlaintext[]>;
  logout: () => Promise<void>;
  addCredential: (req: CreateCredentialRequest) => Promise<CredentialPlaintext>;
  updateCredential: (id: number, req: CreateCredentialRequest) => Promise<CredentialPlaintext>;
  deleteCredential: (id: number) => Promise<void>;
  toggleFavorite: (id: number) => Promise<boolean>;
  assignCollection: (id: number, collection: string | null) => Promise<void>;
  getCollections: () => Promise<CollectionCount[]>;
  createCollection: (name: string, color?: string) => Promise<number>;
  getAllCollections: () => Promise<Collection[]>;
  renameCollection: (id: number, newName: string) => Promise<void>;
  deleteCollection: (id: number) => Promise<void>;
  searchCredentials: (query: string) => Promise<CredentialPlaintext[]>;
  refreshCredentials: () => Promise<void>;
}

/** The state members; everything else in the context is an operation. */
type StateMembers = "isAuthenticated" | "isFirstTime" | "loading" | "credentials" | "theme";
type Operations = Omit<AppContextValue, StateMembers>;

export const AppContext = createContext<AppContextValue | undefined>(undefined);

// Storage can be unavailable (private modes, blocked storage); the page then works without it.
function readStorage(store: () => Storage, key: string): string | null {
  try {
    return store().getItem(key);
  } catch {
    return null;
  }
}

function writeStorage(store: () => Storage, key: string, value: string | null): void {
  try {
    if (value === null) store().removeItem(key);
    else store().setItem(key, value);
  } catch {
    // ignored: see readStorage
  }
}

const local = () => window.localStorage;
const session = () => window.sessionStorage;

function initialTheme(): Theme {
  const stored = readStorage(local, THEME_KEY);
  return stored !== null && stored !== "" ? stored : "light";
}

export function AppProvider({ children }: { children: ReactNode }) {
  const [isAuthenticated, setIsAuthenticated] = useState(false);
  const [isFirstTime, setIsFirstTime] = useState(false);
  const [loading, setLoading] = useState(true);
  const [credentials, setCredentials] = useState<CredentialPlaintext[]>([]);
  const [theme, setThemeState] = useState<Theme>(initialTheme);
  // React keeps the render before the last one as the draft of the next, and a screen's element
  // still points at it; after a sign-out that draft holds the signed-out list. So one more render
  // follows each sign-out, with a fresh empty list that every reader of the context takes in,
  // which lets the list go.
  const [signOuts, setSignOuts] = useState(0);
  useEffect(() => {
    if (signOuts > 0) setCredentials((list) => (list.length === 0 ? [] : list));
  }, [signOuts]);

  // The theme step: the root element carries the theme and storage remembers it.
  useEffect(() => {
    document.documentElement.setAttribute("data-theme", theme);
    writeStorage(local, THEME_KEY, theme);
  }, [theme]);

  // The start sequence runs once per page load. It starts in the commit of the first render: a
  // passive effect would wait for the first frame, painted on the CPU without compositing, and the
  // questions would only go out after it.
  useOnceBeforePaint(() => {
    void (async () => {
      try {
        // The two questions go out together (their answers do not depend on each other) and are
        // used in the order of the steps: the vault's answer only after the session's steps, and
        // not at all when one of those fails.
        const status = cmdGetSessionStatus();
        const hasVault = cmdHasVault();
        hasVault.catch(() => undefined); // read below, or dropped with the steps it follows
        if (readStorage(session, SESSION_KEY) === "true") {
          if (await status) {
            const list = await cmdGetCredentials();
            setCredentials(list);
            setIsAuthenticated(true);
          } else {
            setIsAuthenticated(false);
          }
        } else {
          // An open session that this page session did not sign into is closed first.
          if (await status) {
            await cmdLogout();
          }
          setIsAuthenticated(false);
        }
        setIsFirstTime(!(await hasVault));
      } catch {
        setIsAuthenticated(false);
      } finally {
        setLoading(false);
      }
    })();
  });

  // The operations change state only through setters, which never change, so they are made
  // once and keep their identity for the life of the provider.
  const operations = useMemo<Operations>(
    () => ({
      setTheme: (value: Theme) => setThemeState(value),

      initializeVault: (masterPassword: string) => cmdInitializeVault(masterPassword),

      verifyOTPSetup: async (code: string) => {
        const ok = await cmdVerifyOtpSetup(code);
        if (ok === true) setIsFirstTime(false);
        return ok;
      },

      login: async (masterPassword: string) => {
        await cmdLogin(masterPassword);
      },

      verifyLoginOTP: async (code: string) => {
        const list = await cmdVerifyLoginOtp(code);
        setCredentials(list);
        setIsAuthenticated(true);
        writeStorage(session, SESSION_KEY, "true");
        return list;
      },

      logout: async () => {
        await cmdLogout();
        setIsAuthenticated(false);
        setCredentials([]);
        setSignOuts((n) => n + 1);
        writeStorage(session, SESSION_KEY, null);
      },

      // Every list change works on the list as it stands when the reply arrives, so overlapping
      // operations do not undo each other.
      addCredential: async (req: CreateCredentialRequest) => {
        const record = await cmdAddCredential(req);
        setCredentials((list) => [...list, record]);
        return record;
      },

      updateCredential: async (id: number, req: CreateCredentialRequest) => {
        const record = await cmdUpdateCredential(id, req);
        setCredentials((list) => list.map((c) => (c.id === id ? record : c)));
        return record;
      },

      deleteCredential: async (id: number) => {
        await cmdDeleteCredential(id);
        setCredentials((list) => list.filter((c) => c.id !== id));
      },

      toggleFavorite: async (id: number) => {
        const favorite = await cmdToggleFavorite(id);
        setCredentials((list) => list.map((c) => (c.id === id ? { ...c, favorite } : c)));
        return favorite;
      },

      assignCollection: async (id: number, collection: string | null) => {
        await cmdAssignCollection(id, collection);
        setCredentials((list) => list.map((c) => (c.id === id ? { ...c, collection } : c)));
      },

      getCollections: () => cmdGetCollections(),

      createCollection: (name: string, color: string = "blue") => cmdCreateCollection(name, color),

      getAllCollections: () => cmdGetAllCollections(),

      renameCollection: async (id: number, newName: string) => {
        await cmdRenameCollection(id, newName);
      },

      // Records keep the deleted collection's name until the list is next loaded whole.
      deleteCollection: async (id: number) => {
        await cmdDeleteCollection(id);
      },

      searchCredentials: (query: string) => cmdSearchCredentials(query),

      refreshCredentials: async () => {
        const list = await cmdGetCredentials();
        setCredentials(list);
      },
    }),
    [],
  );

  const value = useMemo<AppContextValue>(
    () => ({ isAuthenticated, isFirstTime, loading, credentials, theme, ...operations }),
    [isAuthenticated, isFirstTime, loading, credentials, theme, operations],
  );

  return <AppContext.Provider value={value}>{children}</AppContext.Provider>;
}

export function useApp(): AppContextValue {
  const value = useContext(AppContext);
  if (value === undefined) {
    throw new Error("useApp debe ser usado dentro de AppProvider");
  }
  return value;
}

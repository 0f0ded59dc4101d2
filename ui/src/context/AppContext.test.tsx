import { act, render, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { AppProvider, useApp } from "./AppContext";
import type { AppContextValue } from "./AppContext";
import { deferred, installFakeChannel, refuse, SHELL_REPLIES, type Answers } from "../test/fakeChannel";
import { pageFunctionNames } from "../test/pageFunctions";
import { credentialRecord as credential } from "../test/records";

/** Renders a provider and hands back a live view of its value, at once. */
function renderProvider() {
  const ref: { current: AppContextValue | null } = { current: null };
  function Probe() {
    ref.current = useApp();
    return null;
  }
  render(
    <AppProvider>
      <Probe />
    </AppProvider>,
  );
  return () => ref.current!;
}

/** The same, once the start sequence has ended. */
async function mountProvider() {
  const app = renderProvider();
  await waitFor(() => expect(app().loading).toBe(false));
  return app;
}

const signedOut = { cmd_get_session_status: false, cmd_has_vault: true };

describe("start sequence", () => {
  // flag in session storage, session status, has vault → commands sent and the state reached
  const CASES: {
    name: string;
    flag: string | null;
    routes: Answers;
    sent: string[];
    authenticated: boolean;
    firstTime: boolean;
    credentials: number;
    flagAfter: string | null;
  }[] = [
    {
      name: "flag and open session: restores the list",
      flag: "true",
      routes: { cmd_get_session_status: true, cmd_get_credentials: [credential(1, "a")], cmd_has_vault: true },
      sent: ["cmd_get_session_status", "cmd_has_vault", "cmd_get_credentials"],
      authenticated: true,
      firstTime: false,
      credentials: 1,
      flagAfter: "true",
    },
    {
      name: "flag and no open session: signed out, flag kept",
      flag: "true",
      routes: { cmd_get_session_status: false, cmd_has_vault: true },
      sent: ["cmd_get_session_status", "cmd_has_vault"],
      authenticated: false,
      firstTime: false,
      credentials: 0,
      flagAfter: "true",
    },
    {
      name: "no flag and an open session: signs it out first",
      flag: null,
      routes: { cmd_get_session_status: true, cmd_logout: null, cmd_has_vault: true },
      sent: ["cmd_get_session_status", "cmd_has_vault", "cmd_logout"],
      authenticated: false,
      firstTime: false,
      credentials: 0,
      flagAfter: null,
    },
    {
      name: "no vault: first run",
      flag: null,
      routes: { cmd_get_session_status: false, cmd_has_vault: false },
      sent: ["cmd_get_session_status", "cmd_has_vault"],
      authenticated: false,
      firstTime: true,
      credentials: 0,
      flagAfter: null,
    },
    ...["TRUE", "1", " true", ""].map((flag) => ({
      name: `flag ${JSON.stringify(flag)} is not "true"`,
      flag,
      routes: { cmd_get_session_status: true, cmd_logout: null, cmd_has_vault: true },
      sent: ["cmd_get_session_status", "cmd_has_vault", "cmd_logout"],
      authenticated: false,
      firstTime: false,
      credentials: 0,
      flagAfter: flag,
    })),
    {
      name: "a failing status: skips the rest, signed out",
      flag: "true",
      routes: { cmd_get_session_status: refuse("boom"), cmd_has_vault: true },
      sent: ["cmd_get_session_status", "cmd_has_vault"],
      authenticated: false,
      firstTime: false,
      credentials: 0,
      flagAfter: "true",
    },
    {
      name: "a failing status and no vault: the vault's answer is not used, signed out",
      flag: null,
      routes: { cmd_get_session_status: refuse("boom"), cmd_has_vault: false },
      sent: ["cmd_get_session_status", "cmd_has_vault"],
      authenticated: false,
      firstTime: false,
      credentials: 0,
      flagAfter: null,
    },
    {
      name: "a failing restore of the list and no vault: the vault's answer is not used",
      flag: "true",
      routes: { cmd_get_session_status: true, cmd_get_credentials: refuse("x"), cmd_has_vault: false },
      sent: ["cmd_get_session_status", "cmd_has_vault", "cmd_get_credentials"],
      authenticated: false,
      firstTime: false,
      credentials: 0,
      flagAfter: "true",
    },
    {
      name: "a failing vault check after a restore: signed out, list kept unseen",
      flag: "true",
      routes: { cmd_get_session_status: true, cmd_get_credentials: [credential(1, "a")], cmd_has_vault: refuse("x") },
      sent: ["cmd_get_session_status", "cmd_has_vault", "cmd_get_credentials"],
      authenticated: false,
      firstTime: false,
      credentials: 1,
      flagAfter: "true",
    },
    {
      name: "a failing sign-out of a stray session: skips the vault check",
      flag: null,
      routes: { cmd_get_session_status: true, cmd_logout: refuse("x"), cmd_has_vault: false },
      sent: ["cmd_get_session_status", "cmd_has_vault", "cmd_logout"],
      authenticated: false,
      firstTime: false,
      credentials: 0,
      flagAfter: null,
    },
  ];

  it.each(CASES)("$name", async (c) => {
    if (c.flag !== null) sessionStorage.setItem("bx_session_active", c.flag);
    const channel = installFakeChannel(c.routes, SHELL_REPLIES);
    const app = await mountProvider();
    expect(channel.commands()).toEqual(c.sent);
    expect(app().isAuthenticated).toBe(c.authenticated);
    expect(app().isFirstTime).toBe(c.firstTime);
    expect(app().credentials).toHaveLength(c.credentials);
    expect(sessionStorage.getItem("bx_session_active")).toBe(c.flagAfter);
    expect(pageFunctionNames()).toEqual([]);
  });

  it("ends signed out when the page has no command channel", async () => {
    const app = await mountProvider();
    expect(app().isAuthenticated).toBe(false);
    expect(app().isFirstTime).toBe(false);
  });

  it("starts loading and runs only once", async () => {
    const status = deferred<boolean>();
    const channel = installFakeChannel({ cmd_get_session_status: () => status.promise, cmd_has_vault: true }, SHELL_REPLIES);
    const ref: { current: AppContextValue | null } = { current: null };
    function Probe() {
      ref.current = useApp();
      return null;
    }
    const { rerender } = render(
      <AppProvider>
        <Probe />
      </AppProvider>,
    );
    expect(ref.current!.loading).toBe(true);
    rerender(
      <AppProvider>
        <Probe />
      </AppProvider>,
    );
    status.resolve(false);
    await waitFor(() => expect(ref.current!.loading).toBe(false));
    expect(channel.commands()).toEqual(["cmd_get_session_status", "cmd_has_vault"]);
  });

  it("asks both questions at once and ends only after the later answer", async () => {
    const status = deferred<boolean>();
    const hasVault = deferred<boolean>();
    const channel = installFakeChannel({ cmd_get_session_status: () => status.promise, cmd_has_vault: () => hasVault.promise }, SHELL_REPLIES);
    const app = renderProvider();
    await waitFor(() => expect(channel.commands()).toEqual(["cmd_get_session_status", "cmd_has_vault"]));
    await act(async () => hasVault.resolve(false));
    expect(app().loading).toBe(true);
    expect(app().isFirstTime).toBe(false);
    await act(async () => status.resolve(false));
    await waitFor(() => expect(app().loading).toBe(false));
    expect(app().isFirstTime).toBe(true);
  });
});

describe("theme step", () => {
  it.each([
    ["missing", null, "light"],
    ["empty", "", "light"],
    ["dark", "dark", "dark"],
    ["system", "system", "system"],
    ["unknown text kept as it stands", "sepia", "sepia"],
  ])("stored theme %s → %s, applied and written back", async (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem("bx_theme", stored);
    installFakeChannel(signedOut, SHELL_REPLIES);
    const app = await mountProvider();
    expect(app().theme).toBe(expected);
    expect(document.documentElement.getAttribute("data-theme")).toBe(expected);
    expect(localStorage.getItem("bx_theme")).toBe(expected);
  });

  it("applies and stores every change", async () => {
    installFakeChannel(signedOut, SHELL_REPLIES);
    const app = await mountProvider();
    for (const theme of ["dark", "system", "light"]) {
      act(() => app().setTheme(theme));
      expect(app().theme).toBe(theme);
      expect(document.documentElement.getAttribute("data-theme")).toBe(theme);
      expect(localStorage.getItem("bx_theme")).toBe(theme);
    }
  });
});

describe("operations", () => {
  // member, arguments, command, posted arguments
  const SENDS: [keyof AppContextValue, unknown[], string, Record<string, unknown>][] = [
    ["initializeVault", ["Secreta#2024x"], "cmd_initialize_vault", { masterPassword: "Secreta#2024x" }],
    ["verifyOTPSetup", ["123456"], "cmd_verify_otp_setup", { code: "123456" }],
    ["login", ["Secreta#2024x"], "cmd_login", { masterPassword: "Secreta#2024x" }],
    ["createCollection", ["Casa"], "cmd_create_collection", { name: "Casa", color: "blue" }],
    ["createCollection", ["Casa", "red"], "cmd_create_collection", { name: "Casa", color: "red" }],
    ["renameCollection", [2, "Hogar"], "cmd_rename_collection", { id: 2, newName: "Hogar" }],
    ["deleteCollection", [2], "cmd_delete_collection", { id: 2 }],
    ["getCollections", [], "cmd_get_collections", {}],
    ["getAllCollections", [], "cmd_get_all_collections", {}],
    ["searchCredentials", ["git"], "cmd_search_credentials", { query: "git" }],
    ["assignCollection", [1, null], "cmd_assign_collection", { id: 1, collection: null }],
  ];

  it.each(SENDS)("%s%j sends %s %j", async (member, params, cmd, args) => {
    const channel = installFakeChannel({ ...signedOut, [cmd]: null }, SHELL_REPLIES);
    const app = await mountProvider();
    const op = app()[member] as (...p: unknown[]) => Promise<unknown>;
    await act(() => op(...params));
    const sent = channel.sent.at(-1)!;
    expect(sent.cmd).toBe(cmd);
    expect(sent.args).toEqual(args);
  });

  it("login returns nothing and changes nothing", async () => {
    installFakeChannel({ ...signedOut, cmd_login: true }, SHELL_REPLIES);
    const app = await mountProvider();
    let result: unknown = "unset";
    await act(async () => {
      result = await app().login("Secreta#2024x");
    });
    expect(result).toBeUndefined();
    expect(app().isAuthenticated).toBe(false);
  });

  it("verifyLoginOTP stores the list, signs in and sets the session flag", async () => {
    const list = [credential(1, "a"), credential(2, "b")];
    installFakeChannel({ ...signedOut, cmd_verify_login_otp: list }, SHELL_REPLIES);
    const app = await mountProvider();
    await act(() => app().verifyLoginOTP("123456"));
    expect(app().credentials).toEqual(list);
    expect(app().isAuthenticated).toBe(true);
    expect(sessionStorage.getItem("bx_session_active")).toBe("true");
  });

  it("logout signs out, empties the list and removes the flag", async () => {
    installFakeChannel({ ...signedOut, cmd_verify_login_otp: [credential(1, "a")], cmd_logout: null }, SHELL_REPLIES);
    const app = await mountProvider();
    await act(() => app().verifyLoginOTP("123456"));
    await act(() => app().logout());
    expect(app().isAuthenticated).toBe(false);
    expect(app().credentials).toEqual([]);
    expect(sessionStorage.getItem("bx_session_active")).toBeNull();
  });

  it("a failed logout leaves the page signed in with its list and flag", async () => {
    installFakeChannel({ ...signedOut, cmd_verify_login_otp: [credential(1, "a")], cmd_logout: refuse("no") }, SHELL_REPLIES);
    const app = await mountProvider();
    await act(() => app().verifyLoginOTP("123456"));
    await act(() => expect(app().logout()).rejects.toThrow("no"));
    expect(app().isAuthenticated).toBe(true);
    expect(app().credentials).toHaveLength(1);
    expect(sessionStorage.getItem("bx_session_active")).toBe("true");
  });

  it.each([
    [true, false],
    [false, true],
  ])("verifyOTPSetup answering %s leaves isFirstTime %s", async (answer, firstTimeAfter) => {
    installFakeChannel({ cmd_get_session_status: false, cmd_has_vault: false, cmd_verify_otp_setup: answer }, SHELL_REPLIES);
    const app = await mountProvider();
    expect(app().isFirstTime).toBe(true);
    let result: unknown;
    await act(async () => {
      result = await app().verifyOTPSetup("123456");
    });
    expect(result).toBe(answer);
    expect(app().isFirstTime).toBe(firstTimeAfter);
  });

  it("deleteCollection leaves every record's collection name in the page", async () => {
    installFakeChannel({
      ...signedOut,
      cmd_verify_login_otp: [credential(1, "a", { collection: "Trabajo" })],
      cmd_delete_collection: null,
    }, SHELL_REPLIES);
    const app = await mountProvider();
    await act(() => app().verifyLoginOTP("123456"));
    await act(() => app().deleteCollection(9));
    expect(app().credentials[0].collection).toBe("Trabajo");
  });

  // Screens list operations as effect dependencies; a new identity per render would rerun them.
  it("every operation keeps its identity while the state changes", async () => {
    installFakeChannel({ ...signedOut, cmd_verify_login_otp: [credential(1, "a")] }, SHELL_REPLIES);
    const app = await mountProvider();
    const operations = () =>
      Object.entries(app()).filter(([, member]) => typeof member === "function") as [string, unknown][];
    const before = operations();
    expect(before).toHaveLength(18);
    act(() => app().setTheme("dark"));
    await act(() => app().verifyLoginOTP("123456"));
    expect(app().isAuthenticated).toBe(true);
    for (const [name, op] of operations()) expect(op, name).toBe(before.find(([n]) => n === name)![1]);
  });

  it("refreshCredentials replaces the list", async () => {
    installFakeChannel({ ...signedOut, cmd_get_credentials: [credential(5, "z")] }, SHELL_REPLIES);
    const app = await mountProvider();
    await act(() => app().refreshCredentials());
    expect(app().credentials.map((c) => c.id)).toEqual([5]);
  });
});

describe("list changes", () => {
  const start = [credential(1, "a"), credential(2, "b"), credential(1, "a-twin")];

  async function signedIn(routes: Answers) {
    const channel = installFakeChannel({ ...signedOut, cmd_verify_login_otp: start, ...routes }, SHELL_REPLIES);
    const app = await mountProvider();
    await act(() => app().verifyLoginOTP("123456"));
    return { channel, app };
  }

  it.each([
    [
      "addCredential appends the returned record",
      { cmd_add_credential: credential(7, "new") },
      (a: AppContextValue) => a.addCredential({ service: "new", username: "u", password: "p", url: null, notes: null, collection: null }),
      ["1:a", "2:b", "1:a-twin", "7:new"],
    ],
    [
      "updateCredential replaces every element with the id",
      { cmd_update_credential: credential(1, "edited") },
      (a: AppContextValue) => a.updateCredential(1, { service: "edited", username: "u", password: "p", url: null, notes: null, collection: null }),
      ["1:edited", "2:b", "1:edited"],
    ],
    [
      "deleteCredential removes every element with the id",
      { cmd_delete_credential: null },
      (a: AppContextValue) => a.deleteCredential(1),
      ["2:b"],
    ],
  ] as const)("%s", async (_name, routes, op, expected) => {
    const { app } = await signedIn(routes);
    await act(() => op(app()) as Promise<unknown>);
    expect(app().credentials.map((c) => `${c.id}:${c.service}`)).toEqual(expected);
  });

  it("toggleFavorite sets the returned flag on every element with the id", async () => {
    const { app } = await signedIn({ cmd_toggle_favorite: true });
    let flag: unknown;
    await act(async () => {
      flag = await app().toggleFavorite(1);
    });
    expect(flag).toBe(true);
    expect(app().credentials.map((c) => c.favorite)).toEqual([true, false, true]);
  });

  it.each([["Trabajo"], [null], [""]])("assignCollection(%j) stores the value sent", async (value) => {
    const { app } = await signedIn({ cmd_assign_collection: null });
    await act(() => app().assignCollection(2, value));
    expect(app().credentials.map((c) => c.collection)).toEqual([null, value, null]);
  });

  it("ids compare strictly: a text id matches no record", async () => {
    const { app } = await signedIn({ cmd_delete_credential: null });
    await act(() => app().deleteCredential("1" as unknown as number));
    expect(app().credentials).toHaveLength(3);
  });

  it("overlapping operations apply to the list as it stands when each reply arrives", async () => {
    const add = deferred();
    const fav = deferred();
    const del = deferred();
    const { app } = await signedIn({
      cmd_add_credential: () => add.promise,
      cmd_toggle_favorite: () => fav.promise,
      cmd_delete_credential: () => del.promise,
    });
    const req = { service: "n", username: "u", password: "p", url: null, notes: null, collection: null };
    let pending: Promise<unknown>[] = [];
    act(() => {
      pending = [app().addCredential(req), app().toggleFavorite(2), app().deleteCredential(1)];
    });
    await act(async () => {
      del.resolve(null);
      fav.resolve(true);
      add.resolve(credential(9, "n"));
      await Promise.all(pending);
    });
    expect(app().credentials.map((c) => `${c.id}:${c.favorite}`)).toEqual(["2:true", "9:false"]);
  });

  it.each([
    ["addCredential", (a: AppContextValue) => a.addCredential({ service: "x", username: "u", password: "p", url: null, notes: null, collection: null }), "cmd_add_credential"],
    ["updateCredential", (a: AppContextValue) => a.updateCredential(1, { service: "x", username: "u", password: "p", url: null, notes: null, collection: null }), "cmd_update_credential"],
    ["deleteCredential", (a: AppContextValue) => a.deleteCredential(1), "cmd_delete_credential"],
    ["toggleFavorite", (a: AppContextValue) => a.toggleFavorite(1), "cmd_toggle_favorite"],
    ["assignCollection", (a: AppContextValue) => a.assignCollection(1, "x"), "cmd_assign_collection"],
    ["refreshCredentials", (a: AppContextValue) => a.refreshCredentials(), "cmd_get_credentials"],
  ] as const)("a failing %s throws the command's text and changes nothing", async (_name, op, cmd) => {
    const { app } = await signedIn({ [cmd]: refuse("Error de base de datos: disco lleno") });
    const before = app().credentials;
    await act(() => expect(op(app())).rejects.toThrow(new Error("Error de base de datos: disco lleno")));
    expect(app().credentials).toBe(before);
    expect(app().isAuthenticated).toBe(true);
  });
});

describe("useApp", () => {
  it("outside a provider throws its message", () => {
    expect(() => renderHook(() => useApp())).toThrow("useApp debe ser usado dentro de AppProvider");
  });
});

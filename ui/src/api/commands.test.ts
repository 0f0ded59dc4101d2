import { describe, expect, it } from "vitest";
import * as api from "./commands";
import { installFakeChannel, SHELL_REPLIES } from "../test/fakeChannel";

const req = {
  service: "GitHub",
  username: "ana",
  password: "x",
  url: null,
  notes: null,
  collection: null,
};

// wrapper, parameters, command, arguments as posted (key order included)
const WRAPPERS: [keyof typeof api, unknown[], string, Record<string, unknown>][] = [
  ["cmdHasVault", [], "cmd_has_vault", {}],
  ["cmdInitializeVault", ["Secreta#2024x"], "cmd_initialize_vault", { masterPassword: "Secreta#2024x" }],
  ["cmdVerifyOtpSetup", ["123456"], "cmd_verify_otp_setup", { code: "123456" }],
  ["cmdLogin", ["Secreta#2024x"], "cmd_login", { masterPassword: "Secreta#2024x" }],
  ["cmdVerifyLoginOtp", ["654321"], "cmd_verify_login_otp", { code: "654321" }],
  ["cmdLogout", [], "cmd_logout", {}],
  ["cmdGetCredentials", [], "cmd_get_credentials", {}],
  ["cmdAddCredential", [req], "cmd_add_credential", { req }],
  ["cmdUpdateCredential", [3, req], "cmd_update_credential", { id: 3, req }],
  ["cmdDeleteCredential", [3], "cmd_delete_credential", { id: 3 }],
  ["cmdSearchCredentials", ["git"], "cmd_search_credentials", { query: "git" }],
  ["cmdToggleFavorite", [3], "cmd_toggle_favorite", { id: 3 }],
  ["cmdAssignCollection", [3, "Trabajo"], "cmd_assign_collection", { id: 3, collection: "Trabajo" }],
  ["cmdAssignCollection", [3, null], "cmd_assign_collection", { id: 3, collection: null }],
  ["cmdGetCollections", [], "cmd_get_collections", {}],
  ["cmdCreateCollection", ["Casa", "green"], "cmd_create_collection", { name: "Casa", color: "green" }],
  ["cmdGetAllCollections", [], "cmd_get_all_collections", {}],
  ["cmdRenameCollection", [5, "Hogar"], "cmd_rename_collection", { id: 5, newName: "Hogar" }],
  ["cmdDeleteCollection", [5], "cmd_delete_collection", { id: 5 }],
  ["cmdGeneratePassword", [], "cmd_generate_password", {}],
  ["cmdGetSessionStatus", [], "cmd_get_session_status", {}],
];

describe("command wrappers", () => {
  it.each(WRAPPERS)("%s%j posts %s with its argument keys", async (name, params, cmd, args) => {
    const channel = installFakeChannel({ [cmd]: "answer" }, SHELL_REPLIES);
    const wrapper = api[name] as (...p: unknown[]) => Promise<unknown>;
    await expect(wrapper(...params)).resolves.toBe("answer");
    expect(channel.sent).toHaveLength(1);
    expect(channel.sent[0].cmd).toBe(cmd);
    expect(channel.sent[0].args).toEqual(args);
    expect(Object.keys(channel.posted[0])).toEqual(["cmd", "callback", "error", ...Object.keys(args)]);
  });

  it("has one wrapper for each of the twenty page commands and none for keep-alive", () => {
    const names = Object.keys(api).sort();
    expect(names).toHaveLength(20);
    expect(new Set(WRAPPERS.map(([name]) => name)).size).toBe(20);
    expect(names.some((n) => /keepalive/i.test(n))).toBe(false);
  });
});

import { describe, expect, it, vi } from "vitest";
import { callCommand, invokeCommand } from "./invoke";
import { deferred, installFakeChannel, refuse, SHELL_REPLIES } from "../test/fakeChannel";
import { pageFunctionNames } from "../test/pageFunctions";

describe("invokeCommand", () => {
  it("posts cmd, callback and error first, then every argument as a top-level key", async () => {
    const channel = installFakeChannel({ cmd_update_credential: { id: 4 } }, SHELL_REPLIES);
    await invokeCommand("cmd_update_credential", { id: 4, req: { service: "a" } });
    const [posted] = channel.posted;
    expect(Object.keys(posted)).toEqual(["cmd", "callback", "error", "id", "req"]);
    expect(posted).toMatchObject({ cmd: "cmd_update_credential", id: 4, req: { service: "a" } });
  });

  it("draws two distinct unsigned 32-bit ids from the cryptographic source", async () => {
    const spy = vi.spyOn(crypto, "getRandomValues");
    const channel = installFakeChannel({ cmd_has_vault: true }, SHELL_REPLIES);
    await invokeCommand("cmd_has_vault");
    expect(spy).toHaveBeenCalled();
    spy.mockRestore();
    const { callback, error } = channel.posted[0];
    for (const id of [callback, error]) {
      expect(Number.isInteger(id)).toBe(true);
      expect(id).toBeGreaterThanOrEqual(0);
      expect(id).toBeLessThanOrEqual(0xffffffff);
    }
    expect(callback).not.toBe(error);
  });

  it("redraws an id whose page function already exists", async () => {
    const taken = 7;
    Object.defineProperty(window, `_${taken}`, { value: () => {}, configurable: true });
    const draws = [taken, taken, 8, 9];
    const spy = vi.spyOn(crypto, "getRandomValues").mockImplementation(<T extends ArrayBufferView | null>(buffer: T): T => {
      (buffer as unknown as Uint32Array)[0] = draws.shift()!;
      return buffer;
    });
    const channel = installFakeChannel({ cmd_has_vault: true }, SHELL_REPLIES);
    await invokeCommand("cmd_has_vault");
    spy.mockRestore();
    delete (window as unknown as Record<string, unknown>)[`_${taken}`];
    expect([channel.posted[0].callback, channel.posted[0].error]).toEqual([8, 9]);
  });

  it("defines both page functions as not writable and deletable while the call is open", async () => {
    const reply = deferred();
    const channel = installFakeChannel({ cmd_get_credentials: () => reply.promise }, SHELL_REPLIES);
    const call = invokeCommand("cmd_get_credentials");
    const { callback, error } = channel.posted[0];
    for (const id of [callback, error]) {
      const d = Object.getOwnPropertyDescriptor(window, `_${id}`);
      expect(typeof d?.value).toBe("function");
      expect(d?.writable).toBe(false);
      expect(d?.configurable).toBe(true);
    }
    reply.resolve([]);
    await call;
  });

  it.each([
    ["success", { cmd_has_vault: true }, "resolves"],
    ["error", { cmd_has_vault: refuse("Error de base de datos: x") }, "rejects"],
  ] as const)("removes both page functions after the %s reply", async (_label, routes, outcome) => {
    installFakeChannel(routes, SHELL_REPLIES);
    const call = invokeCommand("cmd_has_vault");
    expect(pageFunctionNames()).toHaveLength(2);
    if (outcome === "resolves") await expect(call).resolves.toBe(true);
    else await expect(call).rejects.toBe("Error de base de datos: x");
    expect(pageFunctionNames()).toEqual([]);
  });

  it("settles once: a second reply finds no function", async () => {
    const channel = installFakeChannel({ cmd_has_vault: false }, SHELL_REPLIES);
    await expect(invokeCommand("cmd_has_vault")).resolves.toBe(false);
    const { callback, error } = channel.posted[0];
    const fns = window as unknown as Record<string, unknown>;
    expect(fns[`_${callback}`]).toBeUndefined();
    expect(fns[`_${error}`]).toBeUndefined();
  });

  it("keeps overlapping calls apart, each settling with its own reply", async () => {
    const first = deferred();
    const second = deferred();
    installFakeChannel({
      cmd_search_credentials: (args: Record<string, unknown>) => (args.query === "a" ? first.promise : second.promise),
    }, SHELL_REPLIES);
    const a = invokeCommand("cmd_search_credentials", { query: "a" });
    const b = invokeCommand("cmd_search_credentials", { query: "b" });
    expect(pageFunctionNames()).toHaveLength(4);
    second.resolve(["b"]);
    await expect(b).resolves.toEqual(["b"]);
    expect(pageFunctionNames()).toHaveLength(2);
    first.resolve(["a"]);
    await expect(a).resolves.toEqual(["a"]);
    expect(pageFunctionNames()).toEqual([]);
  });

  it("never lets an argument replace the request's own keys", async () => {
    const channel = installFakeChannel({ cmd_has_vault: true }, SHELL_REPLIES);
    await invokeCommand("cmd_has_vault", { cmd: "cmd_logout", callback: 1, error: 2, __APP_IPC_TOKEN__: "x" });
    const posted = channel.posted[0];
    expect(posted.cmd).toBe("cmd_has_vault");
    expect(posted.callback).not.toBe(1);
    expect(Object.keys(posted)).toEqual(["cmd", "callback", "error"]);
  });

  it("fails at once and leaves no page function when the shell's channel is missing", async () => {
    await expect(invokeCommand("cmd_has_vault")).rejects.toEqual(expect.any(String));
    expect(pageFunctionNames()).toEqual([]);
  });
});

describe("callCommand", () => {
  it.each([
    ["Contraseña incorrecta"],
    ["invalid args `id` for command `cmd_delete_credential`: invalid type: floating point `2.5`, expected i64"],
    ["command cmd_nope not found"],
  ])("turns the refusal %j into an Error with exactly that message", async (text) => {
    installFakeChannel({ cmd_login: refuse(text), cmd_delete_credential: refuse(text) }, SHELL_REPLIES);
    const cmd = text.startsWith("command ") ? "cmd_nope" : "cmd_login";
    const failure = await callCommand(cmd).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(text);
  });

  it("returns the decoded JSON result", async () => {
    installFakeChannel({ cmd_get_collections: [["Trabajo", 2]] }, SHELL_REPLIES);
    await expect(callCommand("cmd_get_collections")).resolves.toEqual([["Trabajo", 2]]);
  });

  it("sends an empty argument object when none is given", async () => {
    const channel = installFakeChannel({ cmd_logout: null }, SHELL_REPLIES);
    await expect(callCommand("cmd_logout")).resolves.toBeNull();
    expect(channel.sent[0].args).toEqual({});
  });
});

import { describe, expect, it, vi } from "vitest";
import { lateModule } from "./lateModule";

describe("lateModule", () => {
  it("fetches once, however often it is asked, and holds the module once loaded", async () => {
    const importer = vi.fn(async () => ({ name: "parte" }));
    const module = lateModule(importer);
    expect(module.current).toBeUndefined();
    const first = module.load();
    const second = module.load();
    expect(second).toBe(first);
    expect(await first).toEqual({ name: "parte" });
    expect(module.current).toEqual({ name: "parte" });
    await module.load();
    expect(importer).toHaveBeenCalledTimes(1);
  });

  it("tries a failed fetch again at the next call", async () => {
    const importer = vi
      .fn<() => Promise<{ name: string }>>()
      .mockRejectedValueOnce(new Error("sin red"))
      .mockResolvedValueOnce({ name: "parte" });
    const module = lateModule(importer);
    await expect(module.load()).rejects.toThrow("sin red");
    expect(module.current).toBeUndefined();
    expect(await module.load()).toEqual({ name: "parte" });
    expect(importer).toHaveBeenCalledTimes(2);
  });
});

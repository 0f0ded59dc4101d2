import { act, renderHook } from "@testing-library/react";
import { installFakeClipboard, type FakeClipboard } from "../test/fakeClipboard";
import { CLIPBOARD_CLEAR_DELAY_MS, useClipboard } from "./useClipboard";

let clipboard: FakeClipboard;

beforeEach(() => {
  vi.useFakeTimers();
  clipboard = installFakeClipboard();
});

afterEach(() => {
  vi.useRealTimers();
  clipboard.uninstall();
});

async function copy(result: { current: ReturnType<typeof useClipboard> }, text: string) {
  let outcome = false;
  await act(async () => {
    outcome = await result.current.copy(text);
  });
  return outcome;
}

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

describe("useClipboard", () => {
  test("the default delay is 30 seconds", () => {
    expect(CLIPBOARD_CLEAR_DELAY_MS).toBe(30_000);
  });

  test("copies, shows the mark, and clears the clipboard 30 s later", async () => {
    const { result } = renderHook(() => useClipboard());
    expect(result.current.copied).toBe(false);

    expect(await copy(result, "Xy7#pass")).toBe(true);
    expect(clipboard.text).toBe("Xy7#pass");
    expect(result.current.copied).toBe(true);

    await advance(29_999);
    expect(clipboard.text).toBe("Xy7#pass");
    expect(result.current.copied).toBe(true);

    await advance(1);
    expect(clipboard.text).toBe("");
    expect(clipboard.writes).toEqual(["Xy7#pass", ""]);
    expect(result.current.copied).toBe(false);
  });

  test("a second copy after 20 s restarts the count", async () => {
    const { result } = renderHook(() => useClipboard());
    await copy(result, "first");
    await advance(20_000);
    await copy(result, "second");

    // 30 s after the first copy: the first timer was cancelled.
    await advance(10_000);
    expect(clipboard.text).toBe("second");
    expect(result.current.copied).toBe(true);

    await advance(19_999);
    expect(clipboard.text).toBe("second");

    await advance(1);
    expect(clipboard.text).toBe("");
    // Exactly one clearing write.
    expect(clipboard.writes).toEqual(["first", "second", ""]);
  });

  test("unmounting before 30 s leaves the text on the clipboard for good", async () => {
    const { result, unmount } = renderHook(() => useClipboard());
    await copy(result, "keep-me");
    await advance(10_000);
    unmount();
    await advance(120_000);
    expect(clipboard.text).toBe("keep-me");
    expect(clipboard.writes).toEqual(["keep-me"]);
  });

  test("clearing overwrites whatever the clipboard holds by then", async () => {
    const { result } = renderHook(() => useClipboard());
    await copy(result, "secret");
    clipboard.text = "something the user copied elsewhere";
    await advance(30_000);
    expect(clipboard.text).toBe("");
  });

  test("copying the empty text still counts as a copy", async () => {
    const { result } = renderHook(() => useClipboard());
    clipboard.text = "old";
    expect(await copy(result, "")).toBe(true);
    expect(clipboard.text).toBe("");
    expect(result.current.copied).toBe(true);
  });

  test("a refused asynchronous write falls back to an off-screen text area", async () => {
    clipboard.refuseAsync(() => true);
    const { result } = renderHook(() => useClipboard());
    const childrenBefore = document.body.childElementCount;
    const append = vi.spyOn(document.body, "appendChild");

    expect(await copy(result, "via-fallback")).toBe(true);
    expect(clipboard.text).toBe("via-fallback");
    expect(clipboard.copyCommandAreas).toEqual([
      { value: "via-fallback", position: "fixed", left: "-999999px", selected: "via-fallback" },
    ]);
    expect(document.execCommand).toHaveBeenCalledWith("copy");
    // The helper element is gone again.
    expect(document.body.childElementCount).toBe(childrenBefore);
    expect(document.body.querySelector(":scope > textarea")).toBeNull();
    // ... and keeps no copy of the text while it waits to be collected.
    expect((append.mock.calls[0][0] as HTMLTextAreaElement).value).toBe("");
    append.mockRestore();
    expect(result.current.copied).toBe(true);

    // The clearing write is refused too: the text stays and nothing is raised.
    await advance(30_000);
    expect(clipboard.text).toBe("via-fallback");
    expect(result.current.copied).toBe(false);
  });

  test("without any asynchronous clipboard the fallback copies", async () => {
    Reflect.deleteProperty(navigator, "clipboard");
    const { result } = renderHook(() => useClipboard());
    expect(await copy(result, "no-api")).toBe(true);
    expect(clipboard.text).toBe("no-api");
    // The clear has no interface to write to; that failure is ignored as well.
    await advance(30_000);
    expect(clipboard.text).toBe("no-api");
    expect(result.current.copied).toBe(false);
  });

  test("the copy command's own result is ignored", async () => {
    clipboard.refuseAsync(() => true);
    vi.mocked(document.execCommand).mockReturnValue(false);
    const { result } = renderHook(() => useClipboard());
    expect(await copy(result, "whatever")).toBe(true);
    expect(result.current.copied).toBe(true);
  });

  test("when both ways fail it yields false and changes nothing", async () => {
    clipboard.refuseAsync(() => true);
    clipboard.breakCopyCommand();
    const { result } = renderHook(() => useClipboard());
    clipboard.text = "before";

    expect(await copy(result, "lost")).toBe(false);
    expect(result.current.copied).toBe(false);
    expect(document.body.querySelector(":scope > textarea")).toBeNull();
    await advance(60_000);
    expect(clipboard.text).toBe("before");
    expect(navigator.clipboard.writeText).toHaveBeenCalledTimes(1);
  });

  test("a failed copy keeps an earlier copy's timer and mark", async () => {
    const { result } = renderHook(() => useClipboard());
    await copy(result, "good");
    await advance(10_000);
    clipboard.refuseAsync(() => true);
    clipboard.breakCopyCommand();
    expect(await copy(result, "bad")).toBe(false);
    expect(result.current.copied).toBe(true);
    clipboard.refuseAsync(() => false);
    await advance(20_000);
    expect(clipboard.text).toBe("");
  });

  test("only the clearing write refused: the copied text stays and nothing is raised", async () => {
    clipboard.refuseAsync((text) => text === "");
    const { result } = renderHook(() => useClipboard());
    await copy(result, "stays");
    await advance(30_000);
    expect(clipboard.text).toBe("stays");
    expect(result.current.copied).toBe(false);
  });

  test("takes another delay when given one", async () => {
    const { result } = renderHook(() => useClipboard(5_000));
    await copy(result, "short");
    await advance(4_999);
    expect(clipboard.text).toBe("short");
    await advance(1);
    expect(clipboard.text).toBe("");
  });

  test("a write that completes after unmount starts no clear", async () => {
    let release!: () => void;
    vi.mocked(navigator.clipboard.writeText).mockImplementationOnce(
      (text: string) =>
        new Promise<void>((resolve) => {
          release = () => {
            clipboard.text = text;
            resolve();
          };
        }),
    );
    const { result, unmount } = renderHook(() => useClipboard());
    let pending!: Promise<boolean>;
    act(() => {
      pending = result.current.copy("late");
    });
    unmount();
    release();
    expect(await pending).toBe(true);
    await advance(60_000);
    expect(clipboard.text).toBe("late");
    expect(vi.getTimerCount()).toBe(0);
  });
});

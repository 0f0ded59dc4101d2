import { useEffect, useState } from "react";

export type DeferredScreens = typeof import("../deferredScreens");

// One fetch for the life of the page; a failed fetch is forgotten so a later call tries again.
let loaded: DeferredScreens | null = null;
let pending: Promise<DeferredScreens> | null = null;

/** Fetches the deferred screens' script (once) and resolves with its module. */
export function loadDeferredScreens(): Promise<DeferredScreens> {
  pending ??= import("../deferredScreens").then(
    (module) => (loaded = module),
    (error: unknown) => {
      pending = null;
      throw error;
    },
  );
  return pending;
}

/**
 * The deferred screens' module, or null while it is not here yet. When `wanted` is true and the
 * module is missing it is fetched, and the component renders again once it has arrived.
 */
export function useDeferredScreens(wanted: boolean): DeferredScreens | null {
  const [module, setModule] = useState<DeferredScreens | null>(loaded);
  useEffect(() => {
    if (!wanted || module !== null) return;
    let live = true;
    loadDeferredScreens().then(
      (arrived) => {
        if (live) setModule(arrived);
      },
      () => {
        // Stays null: the fetch is tried again the next time the module is wanted.
      },
    );
    return () => {
      live = false;
    };
  }, [wanted, module]);
  return module ?? loaded;
}

/**
 * Fetches the deferred screens after the first screen has been painted (the frame after the next
 * one), so the fetch never delays that screen and the module is here before sign-in needs it.
 */
export function usePrefetchAfterPaint(ready: boolean): void {
  useEffect(() => {
    if (!ready) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        loadDeferredScreens().catch(() => {
          // Fetched again when a screen needs it.
        });
      }, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [ready]);
}

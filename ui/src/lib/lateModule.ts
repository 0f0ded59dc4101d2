import { useEffect, useState } from "react";

/**
 * A part of the page that its first screen does not run. Its code is a chunk of its own, so the
 * start-up neither parses nor runs it; it is fetched once the first screen is painted, or at once
 * when a screen needs it sooner.
 */
export interface LateModule<T> {
  /** Starts the fetch, once; a failed fetch is tried again by the next call. */
  load(): Promise<T>;
  /** The module once it has loaded. */
  readonly current: T | undefined;
}

export function lateModule<T>(importer: () => Promise<T>): LateModule<T> {
  let current: T | undefined;
  let pending: Promise<T> | undefined;
  return {
    load() {
      pending ??= importer().then(
        (module) => (current = module),
        (error: unknown) => {
          pending = undefined;
          throw error;
        },
      );
      return pending;
    },
    get current() {
      return current;
    },
  };
}

/** When a render wants the module: not yet, once the next frame is painted, or now. */
export type LateDemand = "none" | "after-paint" | "now";

/**
 * The module as far as it has loaded (undefined until then). "after-paint" waits for the next frame
 * and a timer set from it, which runs once that frame's paint is done: the chunk's parse never
 * delays the frame of the screen just shown.
 */
export function useLateModule<T>(module: LateModule<T>, demand: LateDemand): T | undefined {
  const [loaded, setLoaded] = useState(module.current);
  useEffect(() => {
    if (loaded !== undefined || demand === "none") return;
    let live = true;
    const load = () => {
      module.load().then(
        (value) => live && setLoaded(value),
        () => undefined, // tried again with the next demand
      );
    };
    if (demand === "now") {
      load();
      return () => {
        live = false;
      };
    }
    let timer: number | undefined;
    const frame = requestAnimationFrame(() => {
      timer = window.setTimeout(load, 0);
    });
    return () => {
      live = false;
      cancelAnimationFrame(frame);
      window.clearTimeout(timer);
    };
  }, [module, demand, loaded]);
  return loaded;
}

import { useEffect, useLayoutEffect, useRef } from "react";

// Development replays every effect once (mount, unmount, mount again); a start that sends a command
// must still run once, so a flag that outlives the replay guards it.
function useOnceIn(effect: typeof useEffect, start: () => void): void {
  const started = useRef(false);
  effect(() => {
    if (started.current) return;
    started.current = true;
    start();
    // Only the first render's `start` ever runs.
  }, []);
}

/** Runs `start` once, after the component's first paint. */
export function useOnce(start: () => void): void {
  useOnceIn(useEffect, start);
}

/** Runs `start` once, in the commit of the component's first render, before anything is painted. */
export function useOnceBeforePaint(start: () => void): void {
  useOnceIn(useLayoutEffect, start);
}

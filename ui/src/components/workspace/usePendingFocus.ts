import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefCallback } from "react";
import { planFocus, type FocusScene, type FocusTarget, type WorkspaceControl } from "../../lib/focusAfterAction";

/** A place of the list screen that an action can hand the focus to: a control, or the middle column. */
export type FocusPlace = WorkspaceControl | "list";

/** What the list screen's components attach to their elements, so that a pending focus finds them. */
export interface FocusRefs {
  place: (name: FocusPlace) => RefCallback<HTMLElement>;
  /** A collection's sidebar entry, by its position. */
  collection: (index: number) => RefCallback<HTMLElement>;
  /** The row the focus waits for, or null. A long list scrolls to it and attaches `row` once drawn. */
  rowId: number | null;
  row: RefCallback<HTMLElement>;
}

export interface PendingFocus {
  refs: FocusRefs;
  /** The focus goes to `target` once the list screen shows it; a later request replaces this one. */
  request: (target: FocusTarget) => void;
  /** The same, unless a request is already waiting. */
  requestUnlessAsked: (target: FocusTarget) => void;
  /**
   * For a target that only a reply will name: called when the action starts, its result is called
   * with the target once the reply has come.
   */
  later: () => (target: FocusTarget) => void;
}

interface Request {
  target: FocusTarget;
  /** The count of the user's focus moves when the action started. */
  since: number;
}

/**
 * Where the focus goes after an action removed the control that held it. A request waits until the
 * list screen shows its target, and gives way to the user: when, by then, the user has put the focus
 * somewhere since the action, it stays there. `scene` is what the list screen shows, or null while
 * a page stands in its place.
 */
export function usePendingFocus(scene: FocusScene | null): PendingFocus {
  const [request, setRequest] = useState<Request | null>(null);
  // The same request, for the callbacks that run before the next render.
  const asked = useRef<Request | null>(null);
  const elements = useRef(new Map<string, HTMLElement>());
  const callbacks = useRef(new Map<string, RefCallback<HTMLElement>>());
  // The last element the focus moved to other than by this hook, numbered in order of the moves.
  const moves = useRef(0);
  const userFocus = useRef<Element | null>(null);
  const placed = useRef<Element | null>(null);

  useEffect(() => {
    const onFocusIn = (event: FocusEvent) => {
      // The element this hook focused, also when the window gets the focus back.
      if (event.target === placed.current) return;
      moves.current += 1;
      userFocus.current = event.target as Element;
    };
    document.addEventListener("focusin", onFocusIn, true);
    return () => document.removeEventListener("focusin", onFocusIn, true);
  }, []);

  const ask = useCallback((next: Request) => {
    asked.current = next;
    setRequest(next);
  }, []);

  const finish = useCallback((element: HTMLElement | undefined) => {
    const done = asked.current;
    if (done === null) return;
    asked.current = null;
    setRequest(null);
    const user = userFocus.current;
    const userKeeps = user !== null && moves.current > done.since && user === document.activeElement && user.isConnected;
    if (element === undefined || userKeeps) return;
    placed.current = element;
    element.focus();
  }, []);

  const refFor = useCallback((key: string) => {
    let callback = callbacks.current.get(key);
    if (callback === undefined) {
      callback = (element) => {
        if (element === null) return;
        elements.current.set(key, element);
        return () => {
          if (elements.current.get(key) === element) elements.current.delete(key);
        };
      };
      callbacks.current.set(key, callback);
    }
    return callback;
  }, []);

  const plan = useMemo(() => (request === null || scene === null ? null : planFocus(request.target, scene)), [request, scene]);

  // Before paint, so the focus is in place in the frame that shows the list screen. A row is left
  // to `row`, which the list attaches once the row is drawn.
  useLayoutEffect(() => {
    if (plan === null || plan.kind === "row") return;
    const found = elements.current;
    const element =
      plan.kind === "control" ? found.get(plan.control) : plan.kind === "collection" ? found.get(`collection:${plan.index}`) : undefined;
    finish(element ?? found.get("list"));
  }, [plan, finish]);

  const row = useCallback<RefCallback<HTMLElement>>((element) => {
    if (element !== null) finish(element);
  }, [finish]);

  const rowId = plan?.kind === "row" ? plan.id : null;
  const refs = useMemo<FocusRefs>(
    () => ({ place: refFor, collection: (index) => refFor(`collection:${index}`), rowId, row }),
    [refFor, rowId, row],
  );

  const request_ = useCallback((target: FocusTarget) => ask({ target, since: moves.current }), [ask]);
  const requestUnlessAsked = useCallback(
    (target: FocusTarget) => {
      if (asked.current === null) request_(target);
    },
    [request_],
  );
  const later = useCallback(() => {
    const since = moves.current;
    return (target: FocusTarget) => ask({ target, since });
  }, [ask]);

  return useMemo(() => ({ refs, request: request_, requestUnlessAsked, later }), [refs, request_, requestUnlessAsked, later]);
}

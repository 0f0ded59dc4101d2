import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type RefCallback } from "react";
import { ChevronRight } from "lucide-react";
import type { CredentialPlaintext } from "../../api/types";
import { credentialCategory, domainText, serviceColor, serviceInitials, spokenName } from "../../lib/workspace";
import { WINDOW_THRESHOLD, visibleRange } from "../../lib/rowWindow";

export interface VaultRowsProps {
  rows: CredentialPlaintext[];
  shownId: number | null;
  onSelect: (id: number) => void;
  /** The scrolling column the list sits in, once it is attached. It comes as an element, not a ref
   *  object: a parent's ref is attached only after its children's layout effects have run, so on
   *  the first commit a ref would still be empty, and the list would neither measure nor scroll. */
  scroller: HTMLElement | null;
  /** A row that is to take the focus (one of `rows`): a long list scrolls to it, and `focusRef`
   *  is attached to it once it is drawn. */
  focusId?: number | null;
  focusRef?: RefCallback<HTMLElement>;
}

// A row is 58px high with a 6px gap; used until a rendered row has been measured.
const ESTIMATED_PITCH = 64;

interface Viewport {
  top: number;
  height: number;
}

/**
 * The credential rows. Short lists render whole; long ones render only the rows
 * in and near the viewport of the scrolling column, padded to the full height.
 */
export function VaultRows({ rows, shownId, onSelect, scroller, focusId = null, focusRef }: VaultRowsProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const windowed = rows.length > WINDOW_THRESHOLD;
  const [pitch, setPitch] = useState(ESTIMATED_PITCH);
  const [viewport, setViewport] = useState<Viewport>(() => ({
    top: 0,
    height: typeof window === "undefined" ? 800 : window.innerHeight,
  }));

  const measure = useCallback(() => {
    const list = listRef.current;
    if (list === null || scroller === null) return;
    const listTop = list.getBoundingClientRect().top - scroller.getBoundingClientRect().top;
    const next = { top: -listTop, height: scroller.clientHeight };
    setViewport((prev) => (prev.top === next.top && prev.height === next.height ? prev : next));
    const first = list.children[0] as HTMLElement | undefined;
    const second = list.children[1] as HTMLElement | undefined;
    if (first !== undefined && second !== undefined) {
      const measured = second.getBoundingClientRect().top - first.getBoundingClientRect().top;
      if (measured > 0) setPitch((prev) => (Math.abs(prev - measured) < 0.5 ? prev : measured));
    }
  }, [scroller]);

  // Before the first paint of a long list, so the right rows show at once.
  useLayoutEffect(() => {
    if (windowed) measure();
  }, [windowed, rows, measure]);

  useEffect(() => {
    if (!windowed || scroller === null) return;
    let frame = 0;
    const onChange = () => {
      if (frame !== 0) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        measure();
      });
    };
    scroller.addEventListener("scroll", onChange, { passive: true });
    window.addEventListener("resize", onChange);
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(onChange);
    observer?.observe(scroller);
    return () => {
      if (frame !== 0) cancelAnimationFrame(frame);
      scroller.removeEventListener("scroll", onChange);
      window.removeEventListener("resize", onChange);
      observer?.disconnect();
    };
  }, [windowed, scroller, measure]);

  const range = windowed
    ? visibleRange({ count: rows.length, pitch, viewportTop: viewport.top, viewportHeight: viewport.height })
    : { start: 0, end: rows.length, padTop: 0, padBottom: 0 };

  // Before paint, so the row is drawn (and focused) in the frame that shows it. Outside the drawn
  // window of a long list, its place is brought into view; the render that follows draws it.
  useLayoutEffect(() => {
    if (focusId === null) return;
    const index = rows.findIndex((c) => c.id === focusId);
    if (index === -1 || (index >= range.start && index < range.end)) return;
    const list = listRef.current;
    if (list === null || scroller === null) return;
    const listTop = list.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
    scroller.scrollTop = Math.max(0, listTop + index * pitch - scroller.clientHeight / 2);
    measure();
  }, [focusId, rows, range.start, range.end, pitch, scroller, measure]);

  // The row that holds the focus. When the column scrolls a long list, that row may leave the
  // rendered window; the focus then goes to the column itself rather than to the page's body, so
  // the keys go on scrolling it.
  const focusedRow = useRef<string | null>(null);
  useLayoutEffect(() => {
    const id = focusedRow.current;
    const active = document.activeElement;
    if (id === null || (active !== null && active !== document.body)) return;
    if (listRef.current?.querySelector(`[data-id="${id}"]`)) return;
    focusedRow.current = null;
    // Without a scroll of its own: a key's scroll of the column may still be under way.
    scroller?.focus({ preventScroll: true });
  });

  const slice = windowed ? rows.slice(range.start, range.end) : rows;
  return (
    <div
      className="item-list"
      ref={listRef}
      onFocus={(event) => {
        focusedRow.current = event.target.getAttribute("data-id");
      }}
      // Focus that moves elsewhere forgets the row; focus that goes nowhere (the row was removed,
      // or the window lost the focus) keeps it.
      onBlur={(event) => {
        if (event.relatedTarget !== null) focusedRow.current = null;
      }}
      style={windowed ? { paddingTop: range.padTop, paddingBottom: range.padBottom } : undefined}
    >
      {slice.map((c) => (
        <VaultRow
          key={c.id}
          credential={c}
          selected={c.id === shownId}
          onSelect={onSelect}
          focusRef={c.id === focusId ? focusRef : undefined}
        />
      ))}
    </div>
  );
}

interface VaultRowProps {
  credential: CredentialPlaintext;
  selected: boolean;
  onSelect: (id: number) => void;
  focusRef?: RefCallback<HTMLElement>;
}

const VaultRow = memo(function VaultRow({ credential, selected, onSelect, focusRef }: VaultRowProps) {
  const category = credentialCategory(credential.url);
  const domain = domainText(credential.url);
  return (
    <button
      ref={focusRef}
      type="button"
      className={selected ? "vault-row selected" : "vault-row"}
      aria-current={selected ? "true" : undefined}
      // The initials only repeat the service; the texts are read one by one.
      aria-label={spokenName(credential.service, credential.username, category, domain)}
      data-id={credential.id}
      onClick={() => onSelect(credential.id)}
    >
      <span className="service-icon" aria-hidden="true" style={{ background: serviceColor(credential.service) }}>
        {serviceInitials(credential.service)}
      </span>
      <span className="item-info">
        <strong>{credential.service}</strong>
        <span>{credential.username}</span>
      </span>
      <span className="item-category">{category}</span>
      <span className="item-domain">{domain}</span>
      <ChevronRight className="chevron-icon" size={16} />
    </button>
  );
});

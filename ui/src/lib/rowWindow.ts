// Which rows of a long list stand in the DOM. Only the rows in (or near) the
// scroll viewport are rendered; the rest are replaced by padding of the same
// height, so the scroll bar and the positions stay as if every row were there.

/** Lists up to this many rows render whole; longer ones render a window. */
export const WINDOW_THRESHOLD = 50;

/** Rows kept beyond each edge of the viewport so fast scrolls show no gap. */
export const WINDOW_OVERSCAN = 8;

export interface WindowInput {
  count: number;
  /** Distance from one row's top to the next row's top (row height plus gap), px. */
  pitch: number;
  /** Top of the viewport, measured from the top of the list, px (negative above it). */
  viewportTop: number;
  viewportHeight: number;
  overscan?: number;
}

export interface WindowRange {
  start: number;
  end: number;
  padTop: number;
  padBottom: number;
}

export function visibleRange({
  count,
  pitch,
  viewportTop,
  viewportHeight,
  overscan = WINDOW_OVERSCAN,
}: WindowInput): WindowRange {
  if (count <= 0) return { start: 0, end: 0, padTop: 0, padBottom: 0 };
  const step = pitch > 0 && Number.isFinite(pitch) ? pitch : 1;
  const top = Math.max(0, Number.isFinite(viewportTop) ? viewportTop : 0);
  const height = Math.max(0, Number.isFinite(viewportHeight) ? viewportHeight : 0);
  const first = Math.floor(top / step);
  const last = Math.ceil((top + height) / step);
  const start = Math.min(count, Math.max(0, first - overscan));
  const end = Math.min(count, Math.max(start + 1, last + overscan));
  // Each skipped row stands for one pitch; the grid gaps between rendered rows
  // and the padding add up to the height of the whole list.
  return {
    start,
    end,
    padTop: start * step,
    padBottom: (count - end) * step,
  };
}

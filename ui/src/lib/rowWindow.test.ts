import { describe, expect, it } from "vitest";
import { visibleRange } from "./rowWindow";

describe("visibleRange", () => {
  const base = { count: 10_000, pitch: 64, viewportTop: 0, viewportHeight: 640, overscan: 8 };

  it.each([
    ["top of the list", {}, { start: 0, end: 18 }],
    ["scrolled into the middle", { viewportTop: 64 * 5000 }, { start: 4992, end: 5018 }],
    ["viewport above the list (header visible)", { viewportTop: -200 }, { start: 0, end: 18 }],
    ["scrolled to the end", { viewportTop: 64 * 9990 }, { start: 9982, end: 10_000 }],
    ["past the end", { viewportTop: 64 * 20_000 }, { start: 10_000, end: 10_000 }],
    ["empty list", { count: 0 }, { start: 0, end: 0 }],
    ["unmeasured viewport keeps one row", { viewportHeight: 0, overscan: 0 }, { start: 0, end: 1 }],
    ["bad pitch does not divide by zero", { pitch: 0, viewportHeight: 4, overscan: 0 }, { start: 0, end: 4 }],
  ] as const)("%s", (_name, over, expected) => {
    const r = visibleRange({ ...base, ...over });
    expect({ start: r.start, end: r.end }).toEqual(expected);
  });

  it("pads so the whole list keeps its height", () => {
    for (const viewportTop of [0, 1000, 64 * 4321 + 17, 64 * 9999]) {
      const r = visibleRange({ ...base, viewportTop });
      const rows = r.end - r.start;
      const gap = 6;
      const rowHeight = base.pitch - gap;
      const height = r.padTop + rows * rowHeight + Math.max(0, rows - 1) * gap + r.padBottom;
      expect(height).toBe(base.count * rowHeight + (base.count - 1) * gap);
      expect(r.padTop).toBe(r.start * base.pitch);
    }
  });
});

import { act, fireEvent, render } from "@testing-library/react";
import { useState } from "react";
import type { CredentialPlaintext } from "../../api";
import { VaultRows, type VaultRowsProps } from "./VaultRows";
import { credentialRecord } from "../../test/records";

const PITCH = 64;

function list(n: number): CredentialPlaintext[] {
  return Array.from({ length: n }, (_, i) =>
    credentialRecord(i + 1, `Servicio ${i}`, { username: `u${i}`, password: "p", created_at: 1, updated_at: 1 }),
  );
}

// jsdom has no layout: give the scroller, the list and the rows the geometry
// a real window would have, driven by `scrollTop` of the scroller.
let scrollTop = 0;
const VIEWPORT = 640;
const realRect = HTMLElement.prototype.getBoundingClientRect;

beforeEach(() => {
  scrollTop = 0;
  HTMLElement.prototype.getBoundingClientRect = function (this: HTMLElement) {
    let top = 0;
    if (this.classList.contains("item-list")) top = -scrollTop;
    if (this.classList.contains("vault-row")) {
      const listEl = this.parentElement!;
      const pad = parseFloat(listEl.style.paddingTop || "0");
      top = -scrollTop + pad + [...listEl.children].indexOf(this) * PITCH;
    }
    return { top, bottom: top + PITCH - 6, left: 0, right: 0, width: 0, height: PITCH - 6, x: 0, y: top, toJSON() {} } as DOMRect;
  };
});

afterEach(() => {
  HTMLElement.prototype.getBoundingClientRect = realRect;
});

/** The scrolling column around the rows, which hands itself to them once attached, as the list's does. */
function Column(props: Omit<VaultRowsProps, "scroller">) {
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  return (
    <main ref={setScroller} tabIndex={-1} data-testid="scroller">
      <VaultRows {...props} scroller={scroller} />
    </main>
  );
}

function renderRows(n: number, shownId: number | null = null) {
  const onSelect = vi.fn();
  const view = render(<Column rows={list(n)} shownId={shownId} onSelect={onSelect} />);
  const scroller = view.getByTestId("scroller");
  Object.defineProperty(scroller, "clientHeight", { configurable: true, value: VIEWPORT });
  return { ...view, scroller, onSelect, rerenderRows: (m: number) => view.rerender(<Column rows={list(m)} shownId={shownId} onSelect={onSelect} />) };
}

const names = (c: HTMLElement) => [...c.querySelectorAll(".vault-row .item-info strong")].map((e) => e.textContent);

async function scrollTo(scroller: HTMLElement, top: number) {
  scrollTop = top;
  fireEvent.scroll(scroller);
  await act(async () => {
    await new Promise((r) => requestAnimationFrame(() => r(null)));
  });
}

describe("VaultRows", () => {
  it("renders a short list whole, without padding", () => {
    const { container } = renderRows(50);
    expect(container.querySelectorAll(".vault-row")).toHaveLength(50);
    expect(container.querySelector<HTMLElement>(".item-list")!.style.paddingTop).toBe("");
  });

  it("renders only the rows near the viewport of a long list, padded to its full height", async () => {
    const { container, scroller } = renderRows(10_000);
    await scrollTo(scroller, 0);
    const rows = container.querySelectorAll(".vault-row");
    expect(rows.length).toBeLessThan(40);
    expect(names(container)[0]).toBe("Servicio 0");
    const listEl = container.querySelector<HTMLElement>(".item-list")!;
    expect(parseFloat(listEl.style.paddingBottom)).toBe((10_000 - rows.length) * PITCH);

    await scrollTo(scroller, 5_000 * PITCH);
    const shown = names(container);
    expect(shown).toContain("Servicio 5000");
    expect(shown).toContain("Servicio 5009");
    expect(shown).not.toContain("Servicio 0");
    expect(parseFloat(listEl.style.paddingTop)).toBe(parseInt(shown[0]!.split(" ")[1], 10) * PITCH);
  });

  it("keeps the selected mark and the click on a windowed row", async () => {
    const { container, scroller, onSelect } = renderRows(1_000, 502);
    await scrollTo(scroller, 500 * PITCH);
    const selected = container.querySelector<HTMLElement>(".vault-row.selected")!;
    expect(selected).toHaveTextContent("Servicio 501");
    fireEvent.click(selected);
    expect(onSelect).toHaveBeenCalledWith(502);
  });

  it("falls back to the whole list when a filter shortens it", async () => {
    const { container, scroller, rerenderRows } = renderRows(5_000);
    await scrollTo(scroller, 100 * PITCH);
    rerenderRows(12);
    expect(container.querySelectorAll(".vault-row")).toHaveLength(12);
    expect(container.querySelector<HTMLElement>(".item-list")!.style.paddingTop).toBe("");
  });
});

describe("VaultRows names and focus", () => {
  it("names each row by its shown texts, one after the other, without the initials", () => {
    const { container } = renderRows(2);
    const row = container.querySelector<HTMLElement>(".vault-row")!;
    expect(row).toHaveAccessibleName("Servicio 0, u0, Nota");
    expect(row.querySelector(".service-icon")).toHaveAttribute("aria-hidden", "true");
  });

  // The row is asked for once the list is shown, or already when it first shows (on the way back
  // from a form), before the column around it has been attached.
  it.each([["once the list is shown", false], ["when the list first shows", true]])(
    "scrolls a long list to a row outside its window, then hands that row to the focus, asked for %s",
    async (_when, fromTheStart) => {
      // The scroller's scroll position is the one the geometry above follows; its height is the viewport's.
      Object.defineProperty(HTMLElement.prototype, "scrollTop", {
        configurable: true,
        get: () => scrollTop,
        set: (value: number) => {
          scrollTop = value;
        },
      });
      Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => VIEWPORT });
      try {
        const focusRef = vi.fn((row: HTMLElement | null) => row?.focus());
        const props = { rows: list(2_000), shownId: null, onSelect: () => undefined, focusRef };
        const view = render(<Column {...props} focusId={fromTheStart ? 1500 : null} />);
        if (!fromTheStart) {
          expect(view.container.querySelector('[data-id="1500"]')).toBeNull();
          view.rerender(<Column {...props} focusId={1500} />);
        }
        await act(async () => {});
        const row = view.container.querySelector<HTMLElement>('[data-id="1500"]');
        expect(row).toHaveFocus();
        expect(row).toHaveTextContent("Servicio 1499");
        expect(focusRef).toHaveBeenCalledTimes(1);
      } finally {
        delete (HTMLElement.prototype as { scrollTop?: number }).scrollTop;
        delete (HTMLElement.prototype as { clientHeight?: number }).clientHeight;
      }
    },
  );
});

describe("VaultRows focus while scrolling", () => {
  it("hands the focus to the column when its focused row leaves the window of a long list", async () => {
    const view = render(<Column rows={list(2_000)} shownId={null} onSelect={() => undefined} />);
    const scroller = view.getByTestId("scroller");
    Object.defineProperty(scroller, "clientHeight", { configurable: true, value: VIEWPORT });
    await scrollTo(scroller, 0);
    view.container.querySelector<HTMLElement>('[data-id="2"]')!.focus();
    await scrollTo(scroller, 1_000 * PITCH);
    expect(view.container.querySelector('[data-id="2"]')).toBeNull();
    expect(scroller).toHaveFocus();
  });

  it("leaves the focus alone when it moved out of the list before the row went", async () => {
    const view = render(
      <>
        <input aria-label="fuera" />
        <Column rows={list(2_000)} shownId={null} onSelect={() => undefined} />
      </>,
    );
    const scroller = view.getByTestId("scroller");
    Object.defineProperty(scroller, "clientHeight", { configurable: true, value: VIEWPORT });
    await scrollTo(scroller, 0);
    view.container.querySelector<HTMLElement>('[data-id="2"]')!.focus();
    view.getByLabelText("fuera").focus();
    await scrollTo(scroller, 1_000 * PITCH);
    expect(view.getByLabelText("fuera")).toHaveFocus();
  });
});

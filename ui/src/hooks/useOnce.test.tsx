import { render } from "@testing-library/react";
import { StrictMode } from "react";
import { useOnce, useOnceBeforePaint } from "./useOnce";

describe("useOnce", () => {
  it.each([
    ["after the first paint", useOnce],
    ["before the first paint", useOnceBeforePaint],
  ])("runs its start once, %s, under strict mode's replayed effects and later renders", (_when, hook) => {
    const starts: number[] = [];
    function Probe({ n }: { n: number }) {
      hook(() => starts.push(n));
      return null;
    }
    const view = render(
      <StrictMode>
        <Probe n={1} />
      </StrictMode>,
    );
    view.rerender(
      <StrictMode>
        <Probe n={2} />
      </StrictMode>,
    );
    expect(starts).toEqual([1]);
  });
});

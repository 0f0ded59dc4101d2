import { afterAll, beforeAll, describe, expect, it } from "vitest";

// The test runner hands stylesheets to modules as empty text, so the file is read from disk and
// applied to the test's document: the checks read what the cascade gives, in each theme.
type Fs = { readFileSync(path: string, encoding: "utf8"): string };
const fs = (await import(/* @vite-ignore */ "node:" + "fs")) as Fs;
const root = (globalThis as unknown as { process: { cwd(): string } }).process.cwd();
const css = fs.readFileSync(`${root}/src/styles/global.css`, "utf8");

let sheet: HTMLStyleElement;
beforeAll(() => {
  sheet = document.createElement("style");
  sheet.textContent = css;
  document.head.appendChild(sheet);
});
afterAll(() => {
  sheet.remove();
  document.documentElement.removeAttribute("data-theme");
});

/** The custom properties of the root element as computed with `theme` on it (none: the base set). */
function rootProperties(theme: string | null): Map<string, string> {
  if (theme === null) document.documentElement.removeAttribute("data-theme");
  else document.documentElement.setAttribute("data-theme", theme);
  const computed = getComputedStyle(document.documentElement);
  const props = new Map<string, string>();
  for (const name of [...computed].filter((n) => n.startsWith("--"))) props.set(name, computed.getPropertyValue(name).trim());
  return props;
}

const COLOUR = /^--(bg|text|accent|color|border|shadow)/;

describe("theme sets", () => {
  it("the dark theme changes exactly the colour and shadow properties, each of them", () => {
    const base = rootProperties(null);
    const dark = rootProperties("dark");
    expect([...dark.keys()].sort()).toEqual([...base.keys()].sort());
    const colourNames = [...base.keys()].filter((n) => COLOUR.test(n)).sort();
    expect(colourNames).toHaveLength(43);
    const changed = [...base.keys()].filter((n) => dark.get(n) !== base.get(n)).sort();
    expect(changed).toEqual(colourNames);
  });

  it("every custom property the stylesheet uses has a value in both themes", () => {
    const used = new Set([...css.matchAll(/var\((--[a-z0-9-]+)\)/g)].map((m) => m[1]));
    expect(used.size).toBeGreaterThan(0);
    for (const theme of [null, "dark"]) {
      const props = rootProperties(theme);
      for (const name of used) expect(props.get(name) ?? "", `${name} (${theme ?? "base"})`).not.toBe("");
    }
  });
});

// The window's layout (the window is the view's height and no more; what does not fit scrolls
// inside app-content, so the status bar stays on screen) is checked where it has an effect, in the
// real window: tests/e2e/setup-login.test.mjs (the code step, taller than the window, leaves the
// page the view's height with the status bar at its bottom), tests/e2e/keyboard-scroll.test.mjs
// (the settings page scrolls inside app-content) and tests/e2e/workspace.test.mjs (a view shorter
// than the window's least height scrolls the page instead).

/** The declarations of the rule whose selector list is exactly `selector`, as written. */
function declarations(selector: string): Map<string, string> {
  const rule = [...css.matchAll(/([^{}]+)\{([^{}]*)\}/g)].find((m) => m[1].replace(/\/\*[\s\S]*?\*\//g, "").trim() === selector);
  expect(rule, selector).toBeDefined();
  const props = new Map<string, string>();
  for (const m of rule![2].matchAll(/([a-z-]+):\s*([^;]+);/g)) props.set(m[1], m[2].trim());
  return props;
}

describe("backdrop without compositing", () => {
  // Its before-layer spells each theme's layers out (a gradient that reads a custom property is a
  // new image at every restyle, which a run of theme switches left in the web process's memory);
  // they are the tint over the gradients that the composited backdrop reads from its properties.
  const flat = (text: string | undefined) => (text ?? "").replace(/\s+/g, " ").replace(/ ?, ?/g, ",").trim();
  const off = 'html[data-backdrop-blur="off"]';
  it.each([
    ["light", null, declarations(`${off} .desktop-shell::before`).get("background")],
    ["dark", "dark", declarations(`${off}[data-theme="dark"] .desktop-shell::before`).get("background-image")],
  ])("%s: the tint over the backdrop's gradients", (_name, theme, layers) => {
    if (theme === null) document.documentElement.removeAttribute("data-theme");
    else document.documentElement.setAttribute("data-theme", theme);
    const shell = document.createElement("div");
    shell.className = "desktop-shell";
    document.body.appendChild(shell);
    const computed = getComputedStyle(shell);
    const tint = computed.getPropertyValue("--backdrop-tint").trim();
    const gradients = computed.getPropertyValue("--backdrop-gradients");
    shell.remove();
    expect(tint).not.toBe("");
    expect(flat(layers)).toBe(flat(`linear-gradient(${tint}, ${tint}), ${gradients}`));
  });
});

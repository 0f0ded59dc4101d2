// Command-line options and the figures the window benchmarks print.
import { readFileSync } from 'node:fs';

const args = process.argv.slice(2);

/** The value after `name`, or `fallback`. */
export function option(name, fallback) {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
}

/** Every value given after `name`, in order. */
export function options(name) {
  return args.flatMap((value, i) => (value === name && i + 1 < args.length ? [args[i + 1]] : []));
}

/**
 * The builds to run: one for every `--program label=path` (`fallback`, a [label, path] pair, when
 * none is given), then a variant of the first build for every `--css label=file`, which carries
 * that stylesheet's text for the page.
 */
export function buildsToRun(fallback) {
  const pairs = (name) => options(name).map((text) => text.split(/=(.*)/s).slice(0, 2));
  const programs = pairs('--program');
  if (!programs.length && fallback) programs.push(fallback);
  return [
    ...programs.map(([label, path]) => ({ label, path, css: '' })),
    ...pairs('--css').map(([label, file]) => ({ label, path: programs[0][1], css: readFileSync(file, 'utf8') })),
  ];
}

/** The middle value; the mean of the two middle values for an even count. */
export function median(xs) {
  const s = xs.filter(Number.isFinite).sort((a, b) => a - b);
  if (!s.length) return NaN;
  const mid = Math.floor(s.length / 2);
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
}

/** The nearest-rank quantile q (0..1). */
export function quantile(xs, q) {
  const s = xs.filter(Number.isFinite).sort((a, b) => a - b);
  if (!s.length) return NaN;
  return s[Math.min(s.length - 1, Math.max(0, Math.ceil(q * s.length) - 1))];
}

/** "median [min-max]" of the values. */
export function spread(xs, digits = 1) {
  const s = xs.filter(Number.isFinite);
  if (!s.length) return '-';
  return `${median(s).toFixed(digits)} [${Math.min(...s).toFixed(digits)}-${Math.max(...s).toFixed(digits)}]`;
}

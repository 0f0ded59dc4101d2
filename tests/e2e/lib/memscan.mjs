// Counts copies of known texts in the memory of running processes: every readable mapping of
// /proc/<pid>/maps read through /proc/<pid>/mem (needs root, or ptrace rights over the process).
//
//   scanProcess(pid, markers, { context })
//                               markers: { className: [text, ...] }; returns
//                               { className: { utf8, utf16, regions: [{ where, encoding, count }],
//                                 samples: [...] } }
//                               where utf8 counts the UTF-8 bytes (for ASCII texts also their
//                               Latin-1 form, which JavaScriptCore keeps 8-bit strings in) and utf16
//                               the UTF-16LE form; a region is named by its mapping's path or kind;
//                               with context = n, samples holds the n bytes on each side of every
//                               hit (printable ASCII, the rest as '.'), for telling who holds it
//   programProcesses(rootPid)   { native, web: [...], network: [...] }: the program below rootPid (a
//                               driver or the program itself) and WebKit's processes under it
//   heapRegionsOf(pid)          the mappings, for naming where a hit lies
//
// Only whole texts count: a prefix left behind while a field was typed into is not a copy. Only pages
// that are present (or swapped out) are read, found through /proc/<pid>/pagemap: JavaScriptCore
// reserves tens of GiB of readable address space that is never touched.

import { closeSync, openSync, readFileSync, readSync, readdirSync } from 'node:fs';

const chunk_size = 8 * 1024 * 1024;
const page_size = 4096;
const pagemap_batch = 65536; // entries per read: 512 KiB of pagemap, 256 MiB of address space

/** The runs [start, end) of pages of a region that hold memory. */
function presentRuns(pagemapFd, region) {
  const runs = [];
  const entries = Buffer.alloc(pagemap_batch * 8);
  let runStart = -1;
  for (let page = region.start / page_size; page < region.end / page_size; page += pagemap_batch) {
    const count = Math.min(pagemap_batch, region.end / page_size - page);
    const got = readSync(pagemapFd, entries, 0, count * 8, page * 8) / 8;
    for (let i = 0; i < count; i += 1) {
      // bit 63: present in RAM, bit 62: swapped out
      const held = i < got && (entries.readUInt32LE(i * 8 + 4) & 0xc0000000) !== 0;
      const address = (page + i) * page_size;
      if (held && runStart < 0) runStart = address;
      if (!held && runStart >= 0) { runs.push([runStart, address]); runStart = -1; }
    }
  }
  if (runStart >= 0) runs.push([runStart, region.end]);
  return runs;
}

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return -1;
  }
}

function nameOf(pid) {
  try { return readFileSync(`/proc/${pid}/comm`, 'utf8').trim(); } catch { return ''; }
}

function descendants(pid) {
  const pids = readdirSync('/proc').filter((e) => /^\d+$/.test(e)).map(Number);
  const out = [];
  const walk = (p) => {
    for (const child of pids.filter((c) => parentOf(c) === p)) { out.push(child); walk(child); }
  };
  walk(pid);
  return out;
}

export function programProcesses(rootPid) {
  const all = [rootPid, ...descendants(rootPid)];
  const native = all.find((p) => nameOf(p).startsWith('brindlex'));
  const below = native ? descendants(native) : [];
  return {
    native,
    web: below.filter((p) => nameOf(p).startsWith('WebKitWebProces')),
    network: below.filter((p) => nameOf(p).startsWith('WebKitNetworkPr')),
  };
}

/**
 * The text of the page message that the text at `address` lies inside, from the message's start
 * up to `address`, or null when it lies in none: `start` (the message's first bytes) stands before
 * it within `reach` bytes with no NUL byte between, in 8-bit characters. The web view keeps such
 * texts of its own (the JavaScript string it makes of each message for the program, and buffers it
 * copied the message through). The text names its message: it holds the message's own callback ids.
 */
export function pageMessageBefore(pid, address, start, reach = 8192) {
  const fd = openSync(`/proc/${pid}/mem`, 'r');
  try {
    const from = Math.max(0, address - reach);
    const before = Buffer.alloc(address - from);
    if (readSync(fd, before, 0, before.length, from) !== before.length) return null;
    const at = before.lastIndexOf(Buffer.from(start, 'latin1'));
    return at >= 0 && before.indexOf(0, at) === -1 ? before.toString('latin1', at) : null;
  } catch {
    return null;
  } finally {
    closeSync(fd);
  }
}

export function heapRegionsOf(pid) {
  const regions = [];
  for (const line of readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n')) {
    const m = /^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \d+\s*(.*)$/.exec(line);
    if (!m) continue;
    regions.push({ start: parseInt(m[1], 16), end: parseInt(m[2], 16), perms: m[3], path: m[4] || '' });
  }
  return regions;
}

function regionName(region) {
  if (region.path) return region.path.replace(/^.*\//, '');
  return `anon ${region.perms} ${((region.end - region.start) / 1024).toFixed(0)} KiB`;
}

/** The needle forms of one class: [{ encoding, bytes }], each text in both encodings. */
function needles(texts) {
  return texts.flatMap((text) => [
    { encoding: 'utf8', bytes: Buffer.from(text, 'utf8') },
    { encoding: 'utf16', bytes: Buffer.from(text, 'utf16le') },
  ]);
}

/**
 * The held memory of a region in chunks: { at, view, limit }, where view holds the bytes from at on
 * and runs `overlap` bytes past limit, so a text that crosses into the next chunk is still whole;
 * only hits starting before limit belong to this chunk.
 */
function* chunksOf(fd, pagemapFd, region, buffer, overlap) {
  for (const [runStart, runEnd] of presentRuns(pagemapFd, region)) {
    for (let at = runStart; at < runEnd; at += chunk_size) {
      let got;
      try {
        got = readSync(fd, buffer, 0, Math.min(chunk_size + overlap, runEnd - at), at);
      } catch {
        return; // a guard page or a mapping that went away meanwhile
      }
      if (got <= 0) return;
      yield { at, view: buffer.subarray(0, got), limit: Math.min(chunk_size, got) };
    }
  }
}

function printable(bytes) {
  return Array.from(bytes, (b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : '.')).join('');
}

function countIn(buffer, limit, bytes, onHit) {
  let count = 0;
  for (let at = buffer.indexOf(bytes); at !== -1 && at < limit; at = buffer.indexOf(bytes, at + 1)) {
    count += 1;
    onHit(at);
  }
  return count;
}

export function scanProcess(pid, markers, { context = 0 } = {}) {
  const classes = Object.entries(markers).map(([name, texts]) => ({ name, forms: needles(texts.filter(Boolean)) }));
  const longest = Math.max(1, ...classes.flatMap((c) => c.forms.map((f) => f.bytes.length)));
  const result = Object.fromEntries(classes.map((c) => [c.name, { utf8: 0, utf16: 0, regions: [], samples: [] }]));
  const fd = openSync(`/proc/${pid}/mem`, 'r');
  const pagemapFd = openSync(`/proc/${pid}/pagemap`, 'r');
  const buffer = Buffer.alloc(chunk_size + longest);
  const sample = (c, form, region, at, view, base) => {
    if (context <= 0) return;
    const from = Math.max(0, at - context);
    const to = Math.min(view.length, at + form.bytes.length + context);
    result[c.name].samples.push({ where: regionName(region), encoding: form.encoding, address: base + at,
      text: printable(view.subarray(from, to)) });
  };
  try {
    for (const region of heapRegionsOf(pid)) {
      if (region.perms[0] !== 'r' || region.path === '[vvar]' || region.path === '[vsyscall]') continue;
      const hits = new Map();
      for (const { at, view, limit } of chunksOf(fd, pagemapFd, region, buffer, longest)) {
        for (const c of classes) {
          for (const form of c.forms) {
            const n = countIn(view, limit, form.bytes, (hit) => sample(c, form, region, hit, view, at));
            if (n === 0) continue;
            result[c.name][form.encoding] += n;
            const key = `${c.name}\0${form.encoding}`;
            hits.set(key, (hits.get(key) || 0) + n);
          }
        }
      }
      for (const [key, count] of hits) {
        const [name, encoding] = key.split('\0');
        result[name].regions.push({ where: regionName(region), start: region.start.toString(16), encoding, count });
      }
    }
  } finally {
    closeSync(fd);
    closeSync(pagemapFd);
  }
  return result;
}

// The program's process tree and its memory, read from /proc (for benchmarks
// and measurements next to the end-to-end tests).
import { readFile, readdir } from 'node:fs/promises';

/** `root` and every process below it, parents before children. */
export async function processTree(root) {
  const parents = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {} // ended meanwhile
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) for (const [pid, ppid] of parents) if (ppid === tree[i]) tree.push(pid);
  return tree;
}

/** PSS in KiB of the tree under `root`: all of it, and of its WebKit web processes alone. */
export async function pssOfTree(root) {
  let total = 0;
  let web = 0;
  for (const pid of await processTree(root)) {
    try {
      const kib = Number(/^Pss:\s+(\d+) kB/m.exec(await readFile(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
      total += kib;
      if ((await readFile(`/proc/${pid}/comm`, 'utf8')).startsWith('WebKitWebProces')) web += kib;
    } catch {}
  }
  return { total, web };
}

/** What a mapping holds, by its name in smaps. */
function kindOf(name) {
  if (!name) return 'anonymous (heaps: script, malloc, decoded glyphs and images)';
  if (name === '[heap]') return 'anonymous (heaps: script, malloc, decoded glyphs and images)';
  if (/^\[(stack|vvar|vdso|vsyscall)/.test(name)) return 'stacks and kernel';
  if (/memfd:|\/dev\/shm|SYSV|\/dev\/dri|\/dev\/zero/.test(name)) return 'shared memory (bitmaps, IPC buffers)';
  if (/\.(ttf|otf|ttc|pfb|pfa|woff2?)$/i.test(name) || /\/fonts?\//.test(name)) return 'font files';
  if (/\.so(\.|$)/.test(name)) return 'libraries (code and data)';
  return 'other files (caches, locale, icons)';
}

/** PSS in KiB of the tree under `root` by kind of mapping, over all its processes: { kind: KiB }. */
export async function pssByKind(root) {
  const kinds = {};
  for (const pid of await processTree(root)) {
    let smaps;
    try {
      smaps = await readFile(`/proc/${pid}/smaps`, 'utf8');
    } catch {
      continue;
    }
    let kind = null;
    for (const line of smaps.split('\n')) {
      const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
      if (head) {
        kind = kindOf(head[1].trim());
        continue;
      }
      const pss = /^Pss:\s+(\d+) kB/.exec(line);
      if (pss && kind) kinds[kind] = (kinds[kind] ?? 0) + Number(pss[1]);
    }
  }
  return kinds;
}

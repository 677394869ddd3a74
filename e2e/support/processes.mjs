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

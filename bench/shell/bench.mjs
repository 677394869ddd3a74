// Shell benchmark: cold start to first paint, idle memory (PSS of the program
// and its WebKit processes) and bridge round trips of the real program beside a
// minimal GTK + WebKitGTK program measured in the same run. Reports ratios.
import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder, Capabilities } from 'selenium-webdriver';

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const IDLE_MS = Number(process.env.BENCH_IDLE_MS ?? 5000);
const SEQUENTIAL = 5000;
const CONCURRENT = 10000;

const programs = [
  { name: 'floor', browserName: 'velto-shell-floor', binary: process.env.BENCH_FLOOR },
  { name: 'shell', browserName: 'velto-panel', binary: process.env.BENCH_APP },
];

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function processTree(root) {
  const parents = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      parents.set(Number(entry), ppid);
    } catch {}
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++)
    for (const [pid, ppid] of parents) if (ppid === tree[i]) tree.push(pid);
  return tree;
}

async function pssKiB(root) {
  let total = 0;
  for (const pid of await processTree(root)) {
    try {
      const rollup = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
      total += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0);
    } catch {}
  }
  return total;
}

const bridgeScript = `
  const [kind, name, sequential, concurrent, done] = arguments;
  const ipc = window.__VELTO_IPC__;
  (async () => {
    for (let i = 0; i < 200; i++) await ipc[kind](name);
    // The page clock is coarse (1 ms): time batches of ten sequential calls.
    const times = [];
    for (let i = 0; i < sequential / 10; i++) {
      const t = performance.now();
      for (let j = 0; j < 10; j++) await ipc[kind](name);
      times.push((performance.now() - t) / 10);
    }
    times.sort((a, b) => a - b);
    const t = performance.now();
    await Promise.all(Array.from({ length: concurrent }, () => ipc[kind](name)));
    const seconds = (performance.now() - t) / 1000;
    done({ p50: times[Math.floor(times.length * 0.5)], p99: times[Math.floor(times.length * 0.99)],
           perSecond: concurrent / seconds });
  })().catch((e) => done({ error: String(e) }));`;

async function measure(program, withBridge) {
  const home = await mkdtemp(join(tmpdir(), `velto-bench-${program.name}-`));
  const caps = new Capabilities();
  caps.set('browserName', program.browserName);
  caps.set('webkitgtk:browserOptions', { binary: join(here, 'launch.sh'), args: [home, program.binary] });
  const driver = await new Builder().usingServer(process.env.VELTO_WEBDRIVER_URL).withCapabilities(caps).build();
  try {
    await driver.manage().setTimeouts({ script: 120000 });
    const paintedAt = await driver.wait(
      () =>
        driver.executeScript(`const e = performance.getEntriesByName('first-contentful-paint')[0];
          return e && document.getElementById('root')?.childElementCount > 0 ? performance.timeOrigin + e.startTime : null`),
      20000,
      'no first paint',
    );
    const [pid, execNs] = (await readFile(join(home, 'exec'), 'utf8')).trim().split(' ').map(Number);
    const result = { firstPaintMs: paintedAt - execNs / 1e6 };
    await new Promise((resolve) => setTimeout(resolve, IDLE_MS));
    result.pssKiB = await pssKiB(pid);
    if (withBridge) {
      result.op = await driver.executeAsyncScript(bridgeScript, 'op', 'app:version', SEQUENTIAL, CONCURRENT);
      result.invoke = await driver.executeAsyncScript(bridgeScript, 'invoke', 'has_session', SEQUENTIAL, CONCURRENT);
    }
    return result;
  } finally {
    await driver.quit().catch(() => {});
    await rm(home, { recursive: true, force: true });
  }
}

const results = { floor: [], shell: [] };
for (let run = 0; run < RUNS; run++) {
  for (const program of run % 2 ? [...programs].reverse() : programs) {
    results[program.name].push(await measure(program, run === RUNS - 1));
  }
}

const summary = {};
for (const name of ['floor', 'shell']) {
  const rs = results[name];
  const last = rs[rs.length - 1];
  summary[name] = {
    firstPaintMs: median(rs.map((r) => r.firstPaintMs)),
    pssMiB: median(rs.map((r) => r.pssKiB)) / 1024,
    opP50Ms: last.op.p50,
    opP99Ms: last.op.p99,
    opPerSecond: last.op.perSecond,
    invokeP50Ms: last.invoke.p50,
    invokeP99Ms: last.invoke.p99,
    invokePerSecond: last.invoke.perSecond,
  };
}
const f = summary.floor;
const s = summary.shell;
const line = (label, a, b, unit, target) =>
  `${label.padEnd(28)} floor ${a.toFixed(2).padStart(9)} ${unit}  shell ${b.toFixed(2).padStart(9)} ${unit}  ratio ${(b / a).toFixed(3)}${target ? `  (target <= ${target})` : ''}`;
console.log(`runs: ${RUNS}, idle wait ${IDLE_MS} ms, ${SEQUENTIAL} sequential calls (per-call time of batches of 10) / ${CONCURRENT} concurrent bridge calls`);
console.log(line('cold start to first paint', f.firstPaintMs, s.firstPaintMs, 'ms', 1.15));
console.log(line('idle PSS (program + WebKit)', f.pssMiB, s.pssMiB, 'MiB', 1.15));
console.log(line('bridge op p50', f.opP50Ms, s.opP50Ms, 'ms', 1.1));
console.log(line('bridge op p99', f.opP99Ms, s.opP99Ms, 'ms'));
console.log(line('bridge invoke p50', f.invokeP50Ms, s.invokeP50Ms, 'ms', 1.1));
console.log(line('bridge invoke p99', f.invokeP99Ms, s.invokeP99Ms, 'ms'));
console.log(line('concurrent op calls/s', f.opPerSecond, s.opPerSecond, '/s'));
console.log(line('concurrent invoke calls/s', f.invokePerSecond, s.invokePerSecond, '/s'));
if (process.env.BENCH_JSON) console.log(JSON.stringify({ summary, results }, null, 2));

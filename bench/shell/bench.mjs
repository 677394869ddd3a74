// Shell benchmark: cold start to first paint, idle memory (PSS of the program
// and its WebKit processes) and bridge round trips of the real program beside
// a minimal GTK + WebKitGTK program measured in the same run, showing the same
// page ("floor") and a blank page ("blank"). Reports ratios.
//
// First paint is what the screen shows, read from the X server's framebuffer
// while the program starts: "window" is the first moment the window is on
// screen at all, "paint" the first moment it shows its page: the sign-in card
// (its wide accent-coloured submit button or focused field, at least half
// faded in) or, for the blank page, the page's own colour. Between the two the
// window is blank.
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder, Capabilities } from 'selenium-webdriver';
import { pssOfTree } from '../../e2e/support/processes.mjs';
import { openScreen, pixelAt } from '../../scripts/lib/screen.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const IDLE_MS = Number(process.env.BENCH_IDLE_MS ?? 5000);
const SEQUENTIAL = Number(process.env.BENCH_SEQUENTIAL ?? 5000);
const CONCURRENT = Number(process.env.BENCH_CONCURRENT ?? 10000);
const PAINT_TIMEOUT_MS = 20000;

// The windows open at the screen's top-left corner (no window manager), 1280 x 820.
const WINDOW_PROBES = [
  [300, 700],
  [900, 700],
  [640, 790],
];
const BLANK_COLOUR = [0x0b, 0x1d, 0x3a]; // floor.cpp's blank page
const SIGN_IN_AREA = { x: 300, y: 380, width: 700, height: 340 };

/** @type {(rgb: number[]) => boolean} */
const isBlack = ([r, g, b]) => r + g + b < 12;
const near = (a, b, limit) => Math.max(...a.map((v, i) => Math.abs(v - b[i]))) <= limit;
const accentLike = (r, g, b) => r - b >= 40 && r - g >= 30;

function windowShown(screen) {
  return WINDOW_PROBES.some(([x, y]) => !isBlack(pixelAt(screen.grab({ x, y, width: 1, height: 1 }), x, y)));
}

function blankPainted(screen) {
  return near(pixelAt(screen.grab({ x: 640, y: 410, width: 1, height: 1 }), 640, 410), BLANK_COLOUR, 6);
}

// A run of 200 accent-coloured pixels in a row: the submit button or the
// focused field's border (the logo and the glow are narrower or paler).
function signInPainted(screen) {
  for (let y = SIGN_IN_AREA.y; y < SIGN_IN_AREA.y + SIGN_IN_AREA.height; y += 6) {
    const row = screen.grab({ x: SIGN_IN_AREA.x, y, width: SIGN_IN_AREA.width, height: 1 });
    let run = 0;
    for (let i = 0; i < row.width; i++) {
      const at = i * 4;
      run = accentLike(row.data[at], row.data[at + 1], row.data[at + 2]) ? run + 1 : 0;
      if (run >= 200) return true;
    }
  }
  return false;
}

const ALL_PROGRAMS = [
  {
    name: 'blank',
    browserName: 'velto-shell-floor',
    binary: process.env.BENCH_FLOOR,
    args: ['blank'],
    painted: blankPainted,
  },
  {
    name: 'floor',
    browserName: 'velto-shell-floor',
    binary: process.env.BENCH_FLOOR,
    args: [],
    painted: signInPainted,
    bridge: true,
  },
  {
    name: 'shell',
    browserName: 'velto-panel',
    binary: process.env.BENCH_APP,
    args: [],
    painted: signInPainted,
    bridge: true,
  },
];
// BENCH_PROGRAMS narrows a run, e.g. "shell" to compare builds of the program only.
const ONLY = process.env.BENCH_PROGRAMS?.split(',');
const programs = ALL_PROGRAMS.filter((p) => !ONLY || ONLY.includes(p.name));

/** Waits until the previous program's window has left the screen. */
async function screenClear() {
  const screen = openScreen();
  try {
    for (const end = Date.now() + 10000; windowShown(screen); await new Promise((r) => setTimeout(r, 50)))
      if (Date.now() > end) throw new Error('a window stays on screen');
  } finally {
    screen.close();
  }
}

/** Polls the screen from now on: resolves with the wall-clock times (ms) the window and its page appeared. */
function watchScreen(painted) {
  const screen = openScreen();
  const now = () => performance.timeOrigin + performance.now();
  const seen = { windowAt: null, paintAt: null };
  const end = now() + PAINT_TIMEOUT_MS;
  return new Promise((resolve, reject) => {
    const tick = () => {
      try {
        const t = now();
        if (seen.windowAt === null && windowShown(screen)) seen.windowAt = t;
        if (seen.windowAt !== null && painted(screen)) {
          seen.paintAt = t;
          screen.close();
          resolve(seen);
          return;
        }
        if (t > end) throw new Error(`no first paint within ${PAINT_TIMEOUT_MS} ms`);
        setTimeout(tick, 4);
      } catch (error) {
        screen.close();
        reject(error);
      }
    };
    tick();
  });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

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

async function measure(program) {
  const home = await mkdtemp(join(tmpdir(), `velto-bench-${program.name}-`));
  const caps = new Capabilities();
  caps.set('browserName', program.browserName);
  caps.set('webkitgtk:browserOptions', {
    binary: join(here, 'launch.sh'),
    args: [home, program.binary, ...program.args],
  });
  await screenClear();
  const watching = watchScreen(program.painted);
  watching.catch(() => {}); // awaited below; a failed start must not leave it unhandled
  const driver = await new Builder().usingServer(process.env.VELTO_WEBDRIVER_URL).withCapabilities(caps).build();
  try {
    await driver.manage().setTimeouts({ script: 120000 });
    const seen = await watching;
    const [pid, execNs] = (await readFile(join(home, 'exec'), 'utf8')).trim().split(' ').map(Number);
    const result = { windowMs: seen.windowAt - execNs / 1e6, firstPaintMs: seen.paintAt - execNs / 1e6 };
    await new Promise((resolve) => setTimeout(resolve, IDLE_MS));
    result.pssKiB = (await pssOfTree(pid)).total;
    if (program.bridge) {
      result.op = await driver.executeAsyncScript(bridgeScript, 'op', 'app:version', SEQUENTIAL, CONCURRENT);
      result.invoke = await driver.executeAsyncScript(bridgeScript, 'invoke', 'has_session', SEQUENTIAL, CONCURRENT);
    }
    return result;
  } finally {
    await driver.quit().catch(() => {});
    // The program's processes may still write to the home folder as they end.
    await rm(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  }
}

// One start of each first, not counted: it fills the shader cache the runs
// share, as a user's earlier starts have.
for (const program of programs) await measure({ ...program, bridge: false });

const results = Object.fromEntries(programs.map((p) => [p.name, []]));
for (let run = 0; run < RUNS; run++) {
  // The order turns each run, so no program always starts on the warmest caches.
  const order = programs.map((_, i) => programs[(i + run) % programs.length]);
  for (const program of order) {
    const withBridge = program.bridge && run === RUNS - 1;
    results[program.name].push(await measure({ ...program, bridge: withBridge }));
  }
}

const summary = {};
for (const { name, bridge } of programs) {
  const rs = results[name];
  summary[name] = {
    windowMs: median(rs.map((r) => r.windowMs)),
    firstPaintMs: median(rs.map((r) => r.firstPaintMs)),
    blankMs: median(rs.map((r) => r.firstPaintMs - r.windowMs)),
    pssMiB: median(rs.map((r) => r.pssKiB)) / 1024,
  };
  if (bridge) {
    const last = rs[rs.length - 1];
    Object.assign(summary[name], {
      opP50Ms: last.op.p50,
      opP99Ms: last.op.p99,
      opPerSecond: last.op.perSecond,
      invokeP50Ms: last.invoke.p50,
      invokeP99Ms: last.invoke.p99,
      invokePerSecond: last.invoke.perSecond,
    });
  }
}
if (programs.length < ALL_PROGRAMS.length) {
  console.log(JSON.stringify(summary, null, 2));
  process.exit(0);
}
const { blank: b, floor: f, shell: s } = summary;
const fixed = (v) => v.toFixed(2).padStart(9);
const ratio = (a, v, target) => `${(v / a).toFixed(3)}${target ? ` (target <= ${target})` : ''}`.padEnd(22);
const line = (label, key, unit, vsFloor, vsBlank) =>
  `${label.padEnd(30)} blank ${b[key] === undefined ? ''.padStart(9) : fixed(b[key])} ${unit.padEnd(3)}` +
  ` floor ${fixed(f[key])} ${unit.padEnd(3)} shell ${fixed(s[key])} ${unit.padEnd(3)}` +
  ` shell/floor ${ratio(f[key], s[key], vsFloor)}` +
  (b[key] === undefined ? '' : ` shell/blank ${ratio(b[key], s[key], vsBlank)}`);
console.log(
  `runs: ${RUNS}, idle wait ${IDLE_MS} ms, ${SEQUENTIAL} sequential calls (per-call time of batches of 10) / ${CONCURRENT} concurrent bridge calls`,
);
console.log(line('cold start to window on screen', 'windowMs', 'ms'));
console.log(line('cold start to first paint', 'firstPaintMs', 'ms', 1.15, 1.2));
console.log(line('window blank for (median)', 'blankMs', 'ms'));
console.log(line('idle PSS (program + WebKit)', 'pssMiB', 'MiB', 1.15, 1.2));
console.log(line('bridge op p50', 'opP50Ms', 'ms', 1.1));
console.log(line('bridge op p99', 'opP99Ms', 'ms'));
console.log(line('bridge invoke p50', 'invokeP50Ms', 'ms', 1.1));
console.log(line('bridge invoke p99', 'invokeP99Ms', 'ms'));
console.log(line('concurrent op calls/s', 'opPerSecond', '/s'));
console.log(line('concurrent invoke calls/s', 'invokePerSecond', '/s'));
if (process.env.BENCH_JSON) console.log(JSON.stringify({ summary, results }, null, 2));

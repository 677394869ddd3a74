// Idle benchmark: walks the real program through its screens and, on each,
// lets it settle and then measures the CPU time of the program and all of its
// processes (web, network, …) over a fixed span, as % of one core, and the
// requests the development service received meanwhile. One or two builds,
// interleaved round by round; the table gives medians over the rounds.
// Started by idle.sh (private X server, window manager, service, driver).
import { execFileSync, spawn } from 'node:child_process';
import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder, By, Capabilities, until } from 'selenium-webdriver';
import { generatedPath, openDownloads, pressRowButton, startDownload } from '../../e2e/support/downloads.mjs';
import { pssByKind, pssOfTree } from '../../e2e/support/processes.mjs';
import { DIRECT, NEEDS_APPROVAL, resetService } from '../../e2e/support/service.mjs';
import { clickByText, currentScreen, signIn, waitForScreen } from '../../e2e/support/ui.mjs';
import { stopProgram } from './program.mjs';
import { windowsOf } from '../../e2e/support/x11.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const SETTLE_MS = Number(process.env.IDLE_SETTLE_MS ?? 10000);
// Twice the in-window strip's probe period (25 s): every sample holds the
// same number of probes. A span that is not a multiple of it catches one
// probe more or less by chance, and the figures scatter.
const SAMPLE_MS = Number(process.env.IDLE_SAMPLE_MS ?? 50000);
const ROUNDS = Number(process.env.IDLE_ROUNDS ?? 3);
// The splash lasts only while the stored session is checked: the service is
// held stopped and the check gives up after 20 s, so its span is shorter.
const SPLASH_SETTLE_MS = Math.min(SETTLE_MS, 3000);
const SPLASH_SAMPLE_MS = Math.min(SAMPLE_MS, 14000);
const MODES = (process.env.IDLE_MODES ?? 'default').split(/\s+/).filter(Boolean);
const TICKS = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());
const SECTIONS = ['Panel', 'Bildirimler', 'Velto Mail', 'Cihazlar', 'Velto Agent', 'Güvenlik', 'Ayarlar'];
// Sections measured with and without the strip; the others only on request.
const MAIN_SECTIONS = ['Panel', 'Bildirimler', 'Velto Mail', 'Velto Agent'];
const NO_RIBBON = ' (no strip)';

/** The programs to compare: another build's (IDLE_OTHER), if given, and this build's. */
const APPS = [
  ...(process.env.IDLE_OTHER ? [{ label: 'other', binary: process.env.IDLE_OTHER }] : []),
  { label: 'this', binary: process.env.IDLE_APP },
];

/** Every screen, in walking order; `extra` ones only when IDLE_SCREENS names them (or says "all"). */
const SCREENS = [
  { name: 'sign-in', extra: true },
  { name: 'approval wait', extra: true },
  ...SECTIONS.map((s) => ({ name: `frame: ${s}`, extra: !MAIN_SECTIONS.includes(s) })),
  { name: 'pinned strip' },
  { name: 'dock bar' },
  ...MAIN_SECTIONS.map((s) => ({ name: `frame: ${s}${NO_RIBBON}` })),
  { name: 'minimised' },
  { name: 'boot splash', extra: true },
  { name: 'downloading (panel open)' },
  { name: 'closed to tray' },
];
const NAMED = process.env.IDLE_SCREENS ? new Set(process.env.IDLE_SCREENS.split(',')) : null;
const unknown = [...(NAMED ?? [])].filter((n) => n !== 'all' && !SCREENS.some((s) => s.name === n));
if (unknown.length)
  throw new Error(`unknown screens: ${unknown.join(', ')}; known: ${SCREENS.map((s) => s.name).join(', ')}`);
const wanted = new Set(
  SCREENS.filter((s) => (NAMED ? NAMED.has('all') || NAMED.has(s.name) : !s.extra)).map((s) => s.name),
);
const wants = (...screens) => screens.some((s) => wanted.has(s));

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** pid -> { ppid, comm, ticks } of every process (ticks: own and reaped children's CPU time). */
async function processes() {
  const table = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      const fields = stat.slice(close + 2).split(' ');
      // Fields from the state on: state ppid … utime(11) stime(12) cutime(13) cstime(14).
      const ticks = [11, 12, 13, 14].reduce((sum, i) => sum + Number(fields[i]), 0);
      table.set(Number(entry), { ppid: Number(fields[1]), comm: stat.slice(stat.indexOf('(') + 1, close), ticks });
    } catch {}
  }
  return table;
}

/** The process and its descendants: pid -> { comm, ticks }. */
async function tree(root) {
  const table = await processes();
  const found = new Map();
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    const proc = table.get(pid);
    if (!proc || found.has(pid)) continue;
    found.set(pid, proc);
    for (const [child, p] of table) if (p.ppid === pid) queue.push(child);
  }
  return found;
}

/** CPU ticks of this run's X server, for comparison (not counted). */
async function ticksOfX() {
  return (await processes()).get(Number(process.env.IDLE_XVFB_PID))?.ticks ?? 0;
}

/** Requests the service has logged so far, its test control's own left out. */
async function serviceRequests() {
  const log = await readFile(process.env.IDLE_SERVICE_LOG, 'utf8');
  return log.split('\n').filter((line) => /^[A-Z]+ \//.test(line) && !/^[A-Z]+ \/(api\/)?__test\//.test(line)).length;
}

/**
 * CPU over `ms` as % of one core: the whole tree, and per process name. A
 * process that ends meanwhile is counted through its parent's reaped-children
 * time, so the sum of end minus start stays right.
 */
async function sample(pid, ms) {
  const before = await tree(pid);
  const xBefore = await ticksOfX();
  const requestsBefore = await serviceRequests();
  const t0 = performance.now();
  await pause(ms);
  const after = await tree(pid);
  const seconds = (performance.now() - t0) / 1000;
  const xAfter = await ticksOfX();
  // Allow a request in flight at the end to be logged.
  await pause(200);
  const requests = (await serviceRequests()) - requestsBefore;
  const pct = (ticks) => (100 * ticks) / TICKS / seconds;
  const byName = {};
  for (const [p, proc] of after)
    byName[proc.comm] = (byName[proc.comm] ?? 0) + proc.ticks - (before.get(p)?.ticks ?? 0);
  for (const [p, proc] of before) if (!after.has(p)) byName[proc.comm] = (byName[proc.comm] ?? 0) - proc.ticks;
  const sum = (m) => [...m.values()].reduce((s, p) => s + p.ticks, 0);
  return {
    total: pct(sum(after) - sum(before)),
    byName: Object.fromEntries(Object.entries(byName).map(([k, v]) => [k, pct(v)])),
    xServer: pct(xAfter - xBefore),
    requests,
  };
}

async function startProgram(binary, mode) {
  const home = await mkdtemp(join(tmpdir(), 'velto-idle-home-'));
  const caps = new Capabilities();
  caps.set('browserName', 'velto-panel');
  caps.set('webkitgtk:browserOptions', { binary: join(here, 'idle-launch.sh'), args: [home, binary, mode] });
  const driver = await new Builder().usingServer(process.env.VELTO_WEBDRIVER_URL).withCapabilities(caps).build();
  await driver.manage().setTimeouts({ script: 15000 });
  const pid = Number((await readFile(join(home, 'pid'), 'utf8')).trim());
  return { driver, home, pid };
}

/** Every sample: { app, mode, round, screen, total, byName, xServer, requests }; and PSS figures. */
const rows = [];
const pss = [];

async function measure(run, screen, { settle = SETTLE_MS, span = SAMPLE_MS } = {}) {
  if (!wanted.has(screen)) return;
  await pause(settle);
  const result = await sample(run.pid, span);
  rows.push({ app: run.app, mode: run.mode, round: run.round, screen, ...result });
  const top = Object.entries(result.byName)
    .filter(([, v]) => v >= 0.05)
    .sort((a, b) => b[1] - a[1])
    .map(([k, v]) => `${k} ${v.toFixed(2)}`)
    .join(', ');
  console.log(
    `${run.round} ${run.app.padEnd(5)} ${run.mode.padEnd(13)} ${screen.padEnd(30)} ${result.total.toFixed(2).padStart(7)} %` +
      `  ${String(result.requests).padStart(3)} req  (${top || '-'}; X server ${result.xServer.toFixed(2)} %)`,
  );
}

const openSection = async (driver, label) => {
  // By place in the list: a label may carry a count badge.
  const item = `.sidebar-nav-item:nth-child(${SECTIONS.indexOf(label) + 1})`;
  await driver.findElement(By.css(item)).click();
  await driver.wait(until.elementLocated(By.css(`${item}.active`)), 5000, `${label} did not open`);
};

/** Flips the switch of the settings row titled `title` (the settings view is open). */
const flipSetting = (driver, title) =>
  driver.executeScript(
    `const row = [...document.querySelectorAll('.settings-row')].find((r) => r.textContent.includes(arguments[0]));
     row.querySelector('.switch').click();`,
    title,
  );

const mainWindow = (pid) => windowsOf(pid, '^Velto Panel$', { visible: true })[0];

async function walk(run) {
  const { driver, pid } = run;
  await waitForScreen(driver, 'login');
  await measure(run, 'sign-in');

  if (wants('approval wait')) {
    await signIn(driver, { identifier: NEEDS_APPROVAL.address, password: NEEDS_APPROVAL.password });
    await waitForScreen(driver, 'approval');
    await measure(run, 'approval wait');
    await clickByText(driver, 'button', 'Vazgeç');
    await waitForScreen(driver, 'login');
  }

  await signIn(driver, { identifier: DIRECT.address, password: DIRECT.password, remember: true });
  await waitForScreen(driver, 'frame');
  for (const [i, label] of SECTIONS.entries()) {
    if (!wants(`frame: ${label}`)) continue;
    if (i > 0) await openSection(driver, label);
    // The first section's span also covers the greeting's end.
    await measure(run, `frame: ${label}`);
    if (label === 'Panel') await weighBesideFloor(run);
  }

  if (wants('pinned strip', 'dock bar')) {
    // Pinned from the settings view, as a user does: the strip leaves the
    // main window for a window of its own across the top of the screen.
    await openSection(driver, 'Ayarlar');
    await clickByText(driver, 'button', 'Ekranın Üstüne Sabitle');
    await driver.wait(
      async () => (await driver.getAllWindowHandles()).length === 2,
      10000,
      'the strip window did not open',
    );
    await measure(run, 'pinned strip');
    if (wants('dock bar')) {
      await flipSetting(driver, 'Dock Modu');
      await measure(run, 'dock bar');
      await flipSetting(driver, 'Dock Modu');
    }
    await clickByText(driver, 'button', 'Sabitlemeyi Kaldır');
  }

  if (wants(...MAIN_SECTIONS.map((s) => `frame: ${s}${NO_RIBBON}`))) {
    await openSection(driver, 'Ayarlar');
    await flipSetting(driver, 'Üst çubuğu göster');
    for (const label of MAIN_SECTIONS) {
      if (!wants(`frame: ${label}${NO_RIBBON}`)) continue;
      await openSection(driver, label);
      await measure(run, `frame: ${label}${NO_RIBBON}`);
    }
    await openSection(driver, 'Ayarlar');
    await flipSetting(driver, 'Üst çubuğu göster');
    await openSection(driver, 'Panel');
  }

  if (wants('minimised')) {
    // With the strip shown: its probe is what would go on sending.
    const window = mainWindow(pid);
    execFileSync('xdotool', ['windowminimize', '--sync', window]);
    await measure(run, 'minimised');
    execFileSync('xdotool', ['windowactivate', '--sync', window]);
  }

  if (wants('boot splash')) {
    // A stored session and a service that does not answer: the splash stays
    // until the session check gives up.
    process.kill(Number(process.env.IDLE_SERVICE_PID), 'SIGSTOP');
    try {
      await driver.executeScript('location.reload()');
      await driver.wait(async () => (await currentScreen(driver).catch(() => null)) === 'splash', 10000, 'no splash');
      await measure(run, 'boot splash', { settle: SPLASH_SETTLE_MS, span: SPLASH_SAMPLE_MS });
      if ((await currentScreen(driver)) !== 'splash') throw new Error('the splash ended during its sample');
    } finally {
      process.kill(Number(process.env.IDLE_SERVICE_PID), 'SIGCONT');
    }
    await waitForScreen(driver, 'frame');
  }

  if (wants('downloading (panel open)')) {
    // A paced body (256 KiB/s) that outlasts the sample; paused afterwards,
    // so that the screens after it see no transfer.
    const filename = 'idle.bin';
    const savePath = join(run.home, filename);
    const urlPath = generatedPath(2 ** 30, { chunk: '65536', every: '250' });
    const started = await startDownload(driver, { urlPath, savePath, filename });
    if (!started.ok) throw new Error(`the download did not start: ${JSON.stringify(started.error)}`);
    await openDownloads(driver);
    await measure(run, 'downloading (panel open)');
    await pressRowButton(driver, filename, 'Durdur');
  }

  if (wants('closed to tray')) {
    // Last: the main window stays hidden.
    const closed = await driver.executeAsyncScript(
      `const done = arguments[0];
       window.__VELTO_IPC__.op('e2e:request_close', { label: 'main' }).then(() => done(true), (e) => done(String(e)));`,
    );
    if (closed !== true) throw new Error(`the main window did not close to the tray: ${closed}`);
    await measure(run, 'closed to tray');
  }
}

/**
 * PSS of the program on the dashboard and of a blank page in the least
 * WebKitGTK program (floor.cpp) beside it, weighed at the same moment: the
 * libraries both map are then split between them alike, whatever else runs.
 * The floor is started in the program's mode: it paints as the program
 * decides to on this machine, and "nocompositing" reaches both.
 */
async function weighBesideFloor(run) {
  const painting = await run.driver.executeScript('return document.documentElement.dataset.render ?? "composited"');
  const weigh = async (pid) => ({ kib: (await pssOfTree(pid)).total, kinds: await pssByKind(pid) });
  if (!process.env.IDLE_FLOOR) {
    pss.push({
      app: run.app,
      mode: run.mode,
      round: run.round,
      what: 'dashboard',
      painting,
      ...(await weigh(run.pid)),
    });
    return;
  }
  const home = await mkdtemp(join(tmpdir(), 'velto-idle-floor-'));
  const floor = spawn(join(here, 'idle-launch.sh'), [home, process.env.IDLE_FLOOR, run.mode, 'blank'], {
    stdio: 'ignore',
  });
  const ended = new Promise((resolve) => floor.once('exit', resolve));
  try {
    await pause(SETTLE_MS);
    const [program, blank] = await Promise.all([weigh(run.pid), weigh(floor.pid)]);
    pss.push({ app: run.app, mode: run.mode, round: run.round, what: 'dashboard', painting, ...program });
    pss.push({ app: `floor beside ${run.app}`, mode: run.mode, round: run.round, what: 'blank page', ...blank });
  } finally {
    floor.kill('SIGTERM');
    await ended;
    await rm(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

function report() {
  const columns = APPS.flatMap((a) => MODES.map((m) => ({ app: a.label, mode: m })));
  const title = (c) => (MODES.length > 1 ? `${c.app} ${c.mode}` : c.app);
  const cell = (screen, c) => {
    const of = rows.filter((r) => r.screen === screen && r.app === c.app && r.mode === c.mode);
    if (!of.length) return '-'.padStart(16);
    // Median CPU over the rounds; the most requests any round saw.
    return `${median(of.map((r) => r.total))
      .toFixed(2)
      .padStart(6)} % ${String(Math.max(...of.map((r) => r.requests))).padStart(3)} req`;
  };
  console.log(
    `\nmedian of ${ROUNDS} interleaved rounds; % of one core over the whole process tree; requests: most in one round`,
  );
  for (const a of APPS) console.log(`  ${a.label}: ${a.binary}`);
  const width = Math.max(18, ...columns.map((c) => title(c).length + 2));
  console.log(`${'screen'.padEnd(30)}${columns.map((c) => title(c).padStart(width)).join('')}`);
  for (const s of SCREENS) {
    if (!wanted.has(s.name)) continue;
    console.log(`${s.name.padEnd(30)}${columns.map((c) => cell(s.name, c).padStart(width)).join('')}`);
  }
  const pssOf = (app, mode, what) => {
    const of = pss.filter((p) => p.app === app && p.what === what && (!mode || p.mode === mode));
    return of.length ? median(of.map((p) => p.kib)) / 1024 : null;
  };
  if (wanted.has('frame: Panel')) {
    // Each column against the floor weighed beside it.
    const floorOf = (c) => pssOf(`floor beside ${c.app}`, c.mode, 'blank page');
    const blanks = columns.map((c) => (floorOf(c) === null ? '-' : `${floorOf(c).toFixed(1)} MiB`).padStart(width));
    console.log(`${'PSS, blank page (floor) beside'.padEnd(30)}${blanks.join('')}`);
    const line = columns.map((c) => {
      const v = pssOf(c.app, c.mode, 'dashboard');
      const blank = floorOf(c);
      if (v === null) return '-'.padStart(width);
      return `${v.toFixed(1)} MiB${blank ? ` ${(v / blank).toFixed(2)}×` : ''}`.padStart(width);
    });
    console.log(`${'PSS, dashboard'.padEnd(30)}${line.join('')}`);
    const painting = columns.map((c) =>
      (pss.find((p) => p.app === c.app && p.mode === c.mode && p.painting)?.painting ?? '-').padStart(width),
    );
    console.log(`${'  painted (the page is told)'.padEnd(30)}${painting.join('')}`);
    // Where the difference lies: PSS by kind of mapping, medians over the rounds.
    const kindsOf = (app, mode, what) =>
      pss.filter((p) => p.app === app && p.mode === mode && p.what === what && p.kinds);
    const kinds = [...new Set(pss.flatMap((p) => Object.keys(p.kinds ?? {})))].sort();
    for (const c of columns) {
      console.log(`PSS by kind, ${title(c)} (MiB): floor beside it, the program (+ over the floor)`);
      for (const kind of kinds) {
        const of = (list) => (list.length ? median(list.map((p) => p.kinds[kind] ?? 0)) / 1024 : 0);
        const floor = of(kindsOf(`floor beside ${c.app}`, c.mode, 'blank page'));
        const v = of(kindsOf(c.app, c.mode, 'dashboard'));
        console.log(
          `  ${kind.padEnd(62)} ${floor.toFixed(1).padStart(6)} ${v.toFixed(1).padStart(6)} (${(v - floor >= 0 ? '+' : '') + (v - floor).toFixed(1)})`,
        );
      }
    }
  }
  console.log(
    `load average at the end: ${loadavg()
      .map((l) => l.toFixed(2))
      .join(' ')} (${execFileSync('nproc', { encoding: 'utf8' }).trim()} cores)`,
  );
}

console.log(
  `settle ${SETTLE_MS} ms, sample ${SAMPLE_MS} ms, ${ROUNDS} rounds; load average ${loadavg()
    .map((l) => l.toFixed(2))
    .join(' ')}`,
);
if (SAMPLE_MS < 50000) console.log("(a sample under 50 s catches the strip's 25 s probe unevenly: figures scatter)");
for (let round = 1; round <= ROUNDS; round++) {
  // Alternate the order, so that neither build always runs first in a round.
  const order = round % 2 ? APPS : [...APPS].reverse();
  for (const app of order) {
    for (const mode of MODES) {
      await resetService();
      const started = await startProgram(app.binary, mode);
      try {
        await walk({ ...started, app: app.label, mode, round });
      } finally {
        await stopProgram(started);
      }
    }
  }
}
report();
if (process.env.IDLE_JSON) console.log(JSON.stringify({ rows, pss }, null, 2));

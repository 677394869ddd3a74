// Idle benchmark: walks the real program through every screen it has and, on
// each, lets it settle and then measures the CPU time of the program and all
// of its processes (web, network, …) over a fixed span, as % of one core.
// Started by idle.sh (private X server, window manager, service, driver).
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder, By, Capabilities, until } from 'selenium-webdriver';
import { DIRECT, NEEDS_APPROVAL, resetService } from '../../e2e/support/service.mjs';
import { clickByText, currentScreen, signIn, waitForScreen } from '../../e2e/support/ui.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const SETTLE_MS = Number(process.env.IDLE_SETTLE_MS ?? 10000);
const SAMPLE_MS = Number(process.env.IDLE_SAMPLE_MS ?? 20000);
// The splash lasts only while the stored session is checked: the service is
// held stopped and the check gives up after 20 s, so its span is shorter.
const SPLASH_SETTLE_MS = Math.min(SETTLE_MS, 3000);
const SPLASH_SAMPLE_MS = Math.min(SAMPLE_MS, 14000);
const MODES = (process.env.IDLE_MODES ?? 'default nocompositing').split(/\s+/).filter(Boolean);
const ONLY = process.env.IDLE_SCREENS ? new Set(process.env.IDLE_SCREENS.split(',')) : null;
const TICKS = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());
const SECTIONS = ['Panel', 'Bildirimler', 'Velto Mail', 'Cihazlar', 'Velto Agent', 'Güvenlik', 'Ayarlar'];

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

/**
 * CPU over `ms` as % of one core: the whole tree, and per process name. A
 * process that ends meanwhile is counted through its parent's reaped-children
 * time, so the sum of end minus start stays right.
 */
async function sample(pid, ms) {
  const before = await tree(pid);
  const xBefore = await ticksOfX();
  const t0 = performance.now();
  await pause(ms);
  const after = await tree(pid);
  const seconds = (performance.now() - t0) / 1000;
  const xAfter = await ticksOfX();
  const pct = (ticks) => (100 * ticks) / TICKS / seconds;
  const byName = {};
  for (const [p, proc] of after) byName[proc.comm] = (byName[proc.comm] ?? 0) + proc.ticks - (before.get(p)?.ticks ?? 0);
  for (const [p, proc] of before) if (!after.has(p)) byName[proc.comm] = (byName[proc.comm] ?? 0) - proc.ticks;
  const sum = (m) => [...m.values()].reduce((s, p) => s + p.ticks, 0);
  return {
    total: pct(sum(after) - sum(before)),
    byName: Object.fromEntries(Object.entries(byName).map(([k, v]) => [k, pct(v)])),
    xServer: pct(xAfter - xBefore),
  };
}

async function startProgram(mode) {
  const home = await mkdtemp(join(tmpdir(), 'velto-idle-home-'));
  const caps = new Capabilities();
  caps.set('browserName', 'velto-panel');
  caps.set('webkitgtk:browserOptions', { binary: join(here, 'idle-launch.sh'), args: [home, process.env.BENCH_APP, mode] });
  const driver = await new Builder().usingServer(process.env.VELTO_WEBDRIVER_URL).withCapabilities(caps).build();
  await driver.manage().setTimeouts({ script: 15000 });
  const pid = Number((await readFile(join(home, 'pid'), 'utf8')).trim());
  return { driver, home, pid };
}

const rows = [];

async function measure(mode, pid, screen, { settle = SETTLE_MS, span = SAMPLE_MS } = {}) {
  if (ONLY && !ONLY.has(screen)) return;
  await pause(settle);
  const result = await sample(pid, span);
  rows.push({ mode, screen, ...result });
  const top = Object.entries(result.byName)
    .filter(([, v]) => v >= 0.05)
    .sort((a, b) => b[1] - a[1])
    .map(([k, v]) => `${k} ${v.toFixed(2)}`)
    .join(', ');
  console.log(
    `${mode.padEnd(13)} ${screen.padEnd(26)} ${result.total.toFixed(2).padStart(7)} %   (${top || '-'}; X server ${result.xServer.toFixed(2)} %)`,
  );
}

const wants = (...screens) => !ONLY || screens.some((s) => ONLY.has(s));

async function walk(mode) {
  await resetService();
  const { driver, home, pid } = await startProgram(mode);
  try {
    await waitForScreen(driver, 'login');
    await measure(mode, pid, 'sign-in');

    if (wants('approval wait')) {
      await signIn(driver, { identifier: NEEDS_APPROVAL.address, password: NEEDS_APPROVAL.password });
      await waitForScreen(driver, 'approval');
      await measure(mode, pid, 'approval wait');
      await clickByText(driver, 'button', 'Vazgeç');
      await waitForScreen(driver, 'login');
    }

    await signIn(driver, { identifier: DIRECT.address, password: DIRECT.password, remember: true });
    await waitForScreen(driver, 'frame');
    for (const [i, label] of SECTIONS.entries()) {
      if (!wants(`frame: ${label}`)) continue;
      // By place in the list: a label may carry a count badge.
      const item = `.sidebar-nav-item:nth-child(${i + 1})`;
      if (i > 0) {
        await driver.findElement(By.css(item)).click();
        await driver.wait(until.elementLocated(By.css(`${item}.active`)), 5000, `${label} did not open`);
      }
      // The first section's span also covers the greeting's end.
      await measure(mode, pid, `frame: ${label}`);
    }

    if (wants('pinned strip', 'pinned dock bar')) {
      // Pinned from the settings view, as a user does: the strip leaves the
      // main window for a window of its own across the top of the screen.
      await driver.findElement(By.css(`.sidebar-nav-item:nth-child(${SECTIONS.indexOf('Ayarlar') + 1})`)).click();
      await clickByText(driver, 'button', 'Ekranın Üstüne Sabitle');
      await driver.wait(async () => (await driver.getAllWindowHandles()).length === 2, 10000, 'the strip window did not open');
      await measure(mode, pid, 'pinned strip');
      if (wants('pinned dock bar')) {
        await driver.executeScript(
          `[...document.querySelectorAll('.settings-row')].find((r) => r.textContent.includes('Dock Modu'))?.querySelector('.switch')?.click()`,
        );
        await measure(mode, pid, 'pinned dock bar');
        await driver.executeScript(
          `[...document.querySelectorAll('.settings-row')].find((r) => r.textContent.includes('Dock Modu'))?.querySelector('.switch')?.click()`,
        );
      }
      await clickByText(driver, 'button', 'Sabitlemeyi Kaldır');
    }

    if (wants('boot splash')) {
      // A stored session and a service that does not answer: the splash stays
      // until the session check gives up.
      process.kill(Number(process.env.IDLE_SERVICE_PID), 'SIGSTOP');
      try {
        await driver.executeScript('location.reload()');
        await driver.wait(async () => (await currentScreen(driver).catch(() => null)) === 'splash', 10000, 'no splash');
        await measure(mode, pid, 'boot splash', { settle: SPLASH_SETTLE_MS, span: SPLASH_SAMPLE_MS });
        if ((await currentScreen(driver)) !== 'splash') throw new Error('the splash ended during its sample');
      } finally {
        process.kill(Number(process.env.IDLE_SERVICE_PID), 'SIGCONT');
      }
    }
  } finally {
    await driver.quit().catch(() => {});
    for (const end = Date.now() + 5000; Date.now() < end; await pause(50)) {
      try {
        process.kill(pid, 0);
      } catch {
        break;
      }
    }
    await rm(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  }
}

console.log(`settle ${SETTLE_MS} ms, sample ${SAMPLE_MS} ms (splash ${SPLASH_SETTLE_MS}/${SPLASH_SAMPLE_MS} ms); % of one core, program + its processes`);
for (const mode of MODES) await walk(mode);
const worst = rows.reduce((w, r) => (r.total > w.total ? r : w), { total: -1 });
if (worst.total >= 0) console.log(`worst: ${worst.total.toFixed(2)} % (${worst.mode}, ${worst.screen}); target <= 2 %`);
if (process.env.IDLE_JSON) console.log(JSON.stringify(rows, null, 2));

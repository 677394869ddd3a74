// Sign-in benchmark (started by signin.sh): the time from pressing "Giriş Yap"
// to the first painted frame of the signed-in window, read from the X
// server's framebuffer, for
//   first  - the first sign-in of a freshly started program,
//   later  - a sign-in after signing out, in the same program,
//   approval - a first sign-in that waited for the approval device: from the
//              page learning of the approval (its approval screen leaving) to
//              the frame, and from the approval itself (which the page learns
//              of at its next poll) to the frame;
// and a theme change in the settings view: what it animates and when the
// last of that ends, when the screen stops changing, how many frames the page
// was offered until then (few and long ones: each redraw is slow), and the
// CPU time of the program's processes.
//
// Before signing in, the benchmark waits until the sign-in screen is on
// screen, then as long as a person reading it would (BENCH_READ_MS), and then
// types at machine speed.
import { readFile, mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';
import { Builder, By, Capabilities, until } from 'selenium-webdriver';
import { processTree } from '../../e2e/support/processes.mjs';
import { DIRECT, NEEDS_APPROVAL, decideApproval, resetService, waitForApproval } from '../../e2e/support/service.mjs';
import { clickByText, signIn, waitForScreen } from '../../e2e/support/ui.mjs';
import { openScreen } from '../../scripts/lib/screen.mjs';
import { stopProgram } from './program.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const READ_MS = Number(process.env.BENCH_READ_MS ?? 1500);
const PAINT_TIMEOUT_MS = Number(process.env.BENCH_PAINT_TIMEOUT_MS ?? 20000);
// How long the screen is watched after a theme change: without a GPU one
// redraw may take longer than a whole transition, so a still spell says little.
const OBSERVE_MS = 6000;
const TICKS = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());
const SETTINGS = 7; // place of "Ayarlar" in the sidebar
// A press on the theme already chosen first: what the same press and watch
// cost without a change (the strip's motion goes on meanwhile).
const THEME_CHANGES = [
  ['Blueprint', 'blueprint', 'same theme'],
  ['Nova', 'nova', 'to nova'],
  ['Blueprint', 'blueprint', 'to blueprint'],
];

const SIGN_IN = { identifier: DIRECT.address, password: DIRECT.password };
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const now = () => performance.timeOrigin + performance.now();
const accentLike = (r, g, b) => r - b >= 40 && r - g >= 30;

// The windows open at the screen's top-left corner (no window manager). The
// sidebar's logo, an accent-coloured square about 32 px wide, sits near the
// window's top-left corner, where the sign-in screen shows only its backdrop
// (the window buttons above it are narrower).
const LOGO_AREA = { x: 16, y: 40, width: 140, height: 180 };
function framePainted(screen) {
  const area = screen.grab(LOGO_AREA);
  for (let y = 0; y < area.height; y += 2) {
    let run = 0;
    for (let x = 0; x < area.width; x++) {
      const at = (y * area.width + x) * 4;
      run = accentLike(area.data[at], area.data[at + 1], area.data[at + 2]) ? run + 1 : 0;
      if (run >= 24) return true;
    }
  }
  return false;
}

// The sign-in card on screen: a run of 200 accent-coloured pixels in a row
// (its submit button or focused field), as the shell benchmark reads it.
const SIGN_IN_AREA = { x: 300, y: 380, width: 700, height: 340 };
function signInPainted(screen) {
  const area = screen.grab(SIGN_IN_AREA);
  for (let y = 0; y < area.height; y += 6) {
    let run = 0;
    for (let x = 0; x < area.width; x++) {
      const at = (y * area.width + x) * 4;
      run = accentLike(area.data[at], area.data[at + 1], area.data[at + 2]) ? run + 1 : 0;
      if (run >= 200) return true;
    }
  }
  return false;
}

/** Polls the screen from now on; resolves with the wall-clock time (ms) `painted` first holds. */
function watchFor(painted) {
  const screen = openScreen();
  const end = now() + PAINT_TIMEOUT_MS;
  const watching = new Promise((resolve, reject) => {
    const tick = () => {
      try {
        const t = now();
        if (painted(screen)) {
          screen.close();
          resolve(t);
          return;
        }
        if (t > end) throw new Error(`not painted within ${PAINT_TIMEOUT_MS} ms`);
        setTimeout(tick, 4);
      } catch (error) {
        screen.close();
        reject(error);
      }
    };
    tick();
  });
  watching.catch(() => {}); // awaited by the caller; a failure before then must not go unhandled
  return watching;
}

// The sidebar: no endless motion (the strip's marquee and the hero's glow lie
// elsewhere), and away from the pointer, whose hover over the theme would
// change the screen too.
const STILL_AREAS = [{ x: 12, y: 50, width: 232, height: 750 }];
/** Watches the screen for OBSERVE_MS; resolves with the wall-clock time of its last change (null: none). */
function watchLastChange() {
  const screen = openScreen();
  const grab = () => Buffer.concat(STILL_AREAS.map((area) => Buffer.from(screen.grab(area).data)));
  let last = grab();
  let changedAt = null;
  const end = now() + OBSERVE_MS;
  return new Promise((resolve) => {
    const tick = () => {
      const t = now();
      const current = grab();
      if (!current.equals(last)) {
        last = current;
        changedAt = t;
      }
      if (t > end) {
        screen.close();
        resolve(changedAt);
        return;
      }
      setTimeout(tick, 8);
    };
    tick();
  });
}

/** CPU ticks of the program's processes by name. */
async function cpuTicks(pid) {
  const byName = {};
  for (const p of await processTree(pid)) {
    try {
      const stat = await readFile(`/proc/${p}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      const fields = stat.slice(close + 2).split(' ');
      const name = stat.slice(stat.indexOf('(') + 1, close);
      byName[name] = (byName[name] ?? 0) + [11, 12, 13, 14].reduce((sum, i) => sum + Number(fields[i]), 0);
    } catch {} // ended meanwhile
  }
  return byName;
}

async function startProgram() {
  const home = await mkdtemp(join(tmpdir(), 'velto-bench-signin-'));
  const caps = new Capabilities();
  caps.set('browserName', 'velto-panel');
  caps.set('webkitgtk:browserOptions', { binary: join(here, 'launch.sh'), args: [home, process.env.BENCH_APP] });
  const driver = await new Builder().usingServer(process.env.VELTO_WEBDRIVER_URL).withCapabilities(caps).build();
  await driver.manage().setTimeouts({ script: 30000 });
  const pid = Number((await readFile(join(home, 'exec'), 'utf8')).trim().split(' ')[0]);
  return { driver, home, pid };
}

/** The sign-in screen on screen, then the time a person takes to read it. */
async function readSignInScreen(driver) {
  await waitForScreen(driver, 'login');
  await watchFor(signInPainted);
  const screen = openScreen();
  const shown = framePainted(screen);
  screen.close();
  if (shown) throw new Error('the sidebar logo area already shows the accent colour on the sign-in screen');
  await pause(READ_MS);
}

/** Reads the sign-in screen, then signs in; resolves with submit → frame painted (ms). */
async function signInToFrame(driver, account) {
  await readSignInScreen(driver);
  await driver.executeScript(
    `window.__benchSubmitAt = null;
     document.addEventListener('submit', () => { window.__benchSubmitAt = Date.now(); }, { capture: true, once: true });`,
  );
  const painted = watchFor(framePainted);
  // A failed sign-in is the error to report, not the watch that then times out.
  painted.catch(() => {});
  await signIn(driver, account);
  const paintedAt = await painted;
  const submitAt = await driver.executeScript('return window.__benchSubmitAt');
  await waitForScreen(driver, 'frame');
  return paintedAt - submitAt;
}

async function signOut(driver) {
  await clickByText(driver, 'button', 'Çıkış Yap');
  await waitForScreen(driver, 'login');
  // The sign-in screen is on screen again before the next measurement starts.
  const screen = openScreen();
  try {
    for (const end = Date.now() + 10000; framePainted(screen); await pause(20))
      if (Date.now() > end) throw new Error('the frame stays on screen after signing out');
  } finally {
    screen.close();
  }
}

// Started in the page at the click on a theme: the click's time, the time of
// each frame the page is offered for 5 s, and the transitions and animations
// that run meanwhile (what they animate, and when the last one ends).
const WATCH_THEME_CHANGE = `
  const done = arguments[arguments.length - 1];
  const record = (window.__benchTheme = { clickAt: null, frames: [], endAt: null, animated: {} });
  // By property, the four sides of a border as one.
  const name = (e) => (e.propertyName ?? e.animationName).replace(/^border-(top|right|bottom|left)-/, 'border-');
  const run = (e) => { const n = name(e); record.animated[n] = (record.animated[n] ?? 0) + 1; };
  const end = () => { record.endAt = Date.now(); };
  document.addEventListener('click', () => {
    record.clickAt = Date.now();
    const frame = () => { record.frames.push(Date.now()); if (Date.now() - record.clickAt < 5000) requestAnimationFrame(frame); };
    requestAnimationFrame(frame);
    for (const type of ['transitionrun', 'animationstart']) document.addEventListener(type, run, true);
    for (const type of ['transitionend', 'transitioncancel', 'animationend', 'animationcancel']) document.addEventListener(type, end, true);
  }, { capture: true, once: true });
  done(null);`;

// Finite animations still running (the greeting, an entrance): none before a change is measured.
const BUSY = `return document.getAnimations().filter((a) => a.playState === 'running' &&
  a.effect?.getComputedTiming().iterations !== Infinity).length`;

async function measureThemeChange(program, label, key, name) {
  const { driver, pid } = program;
  await driver.wait(async () => (await driver.executeScript(BUSY)) === 0, 30000, 'animations keep running');
  await driver.executeAsyncScript(WATCH_THEME_CHANGE);
  const before = await cpuTicks(pid);
  const watching = watchLastChange();
  await clickByText(driver, '.theme-swatch-btn', label);
  const stillAt = await watching;
  if (stillAt === null && name !== THEME_CHANGES[0][2]) throw new Error('the theme change did not reach the screen');
  const after = await cpuTicks(pid);
  const record = await driver.executeScript('return window.__benchTheme');
  const theme = await driver.executeScript('return document.documentElement.dataset.theme');
  if (theme !== key) throw new Error(`the theme is ${theme}, not ${key}`);
  const cpuMs = Object.fromEntries(
    Object.keys(after).map((name) => [name, ((after[name] - (before[name] ?? 0)) * 1000) / TICKS]),
  );
  const animated = Object.entries(record.animated)
    .sort((a, b) => b[1] - a[1])
    .map(([what, n]) => `${what} ${n}`);
  const frames = [record.clickAt, ...record.frames.filter((t) => t <= (stillAt ?? record.clickAt))];
  const gaps = frames.slice(1).map((t, i) => t - frames[i]);
  return {
    theme: name,
    animationsEndMs: record.endAt === null ? null : record.endAt - record.clickAt,
    screenStillMs: stillAt === null ? null : stillAt - record.clickAt,
    frames: frames.length - 1,
    longestFrameMs: gaps.length ? Math.max(...gaps) : null,
    cpuMs,
    animated,
  };
}

const median = (xs) => {
  const s = xs.filter((x) => x !== null).sort((a, b) => a - b);
  if (s.length === 0) return null;
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const results = { first: [], later: [], approvalSeen: [], approvalDecided: [], themes: [] };

async function signInRun() {
  await resetService();
  const program = await startProgram();
  try {
    results.first.push(await signInToFrame(program.driver, SIGN_IN));
    await signOut(program.driver);
    results.later.push(await signInToFrame(program.driver, SIGN_IN));

    // The settings view, its entrance over.
    const { driver } = program;
    await driver.findElement(By.css(`.sidebar-nav-item:nth-child(${SETTINGS})`)).click();
    await driver.wait(until.elementLocated(By.css('.theme-grid')), 10000, 'the settings view did not open');
    await pause(2000);
    for (const [label, key, name] of THEME_CHANGES) {
      results.themes.push(await measureThemeChange(program, label, key, name));
      await pause(1000);
    }
  } finally {
    await stopProgram(program);
  }
}

async function approvalRun() {
  await resetService();
  const program = await startProgram();
  const { driver } = program;
  try {
    await readSignInScreen(driver);
    await signIn(driver, { identifier: NEEDS_APPROVAL.address, password: NEEDS_APPROVAL.password });
    await waitForScreen(driver, 'approval');
    const request = await waitForApproval(NEEDS_APPROVAL.address);
    // The approval screen leaves when the page's poll learns of the decision.
    await driver.executeScript(`
      window.__benchApprovedAt = null;
      const observer = new MutationObserver(() => {
        if (!document.querySelector('.login-approval')) { window.__benchApprovedAt = Date.now(); observer.disconnect(); }
      });
      observer.observe(document.body, { childList: true, subtree: true });`);
    const painted = watchFor(framePainted);
    const decidedAt = now();
    await decideApproval(request.id, 'approve');
    const paintedAt = await painted;
    const seenAt = await driver.executeScript('return window.__benchApprovedAt');
    results.approvalDecided.push(paintedAt - decidedAt);
    results.approvalSeen.push(paintedAt - seenAt);
  } finally {
    await stopProgram(program);
  }
}

// One run first, not counted: it fills the shader cache the runs share, as a
// user's earlier starts have.
await signInRun();
for (const key of Object.keys(results)) results[key].length = 0;
for (let run = 0; run < RUNS; run++) {
  await signInRun();
  await approvalRun();
}

const ms = (v) => (v === null ? '-' : `${v.toFixed(0)} ms`).padStart(9);
const list = (xs) => xs.map((x) => (x === null ? '-' : x.toFixed(0))).join(', ');
console.log(`runs: ${RUNS}, reading time before typing ${READ_MS} ms; medians (all runs in brackets)`);
const first = median(results.first);
const later = median(results.later);
console.log(`sign-in to first painted frame, first in a fresh program ${ms(first)}  [${list(results.first)}]`);
console.log(`sign-in to first painted frame, later in the same program ${ms(later)}  [${list(results.later)}]`);
console.log(`  first / later ${(first / later).toFixed(2)} (target <= 1.2)`);
console.log(
  `approval seen by the page to first painted frame       ${ms(median(results.approvalSeen))}  [${list(results.approvalSeen)}]`,
);
console.log(
  `approval given to first painted frame (includes the poll) ${ms(median(results.approvalDecided))}  [${list(results.approvalDecided)}]`,
);
for (const [, , key] of THEME_CHANGES) {
  const rs = results.themes.filter((r) => r.theme === key);
  const names = [...new Set(rs.flatMap((r) => Object.keys(r.cpuMs)))];
  const cpu = names
    .map((name) => [name, median(rs.map((r) => r.cpuMs[name] ?? 0))])
    .filter(([, v]) => v >= 1)
    .map(([name, v]) => `${name} ${v.toFixed(0)} ms`)
    .join(', ');
  console.log(
    `theme press, ${key}: the last transition ends ${ms(median(rs.map((r) => r.animationsEndMs)))}, screen settled ${ms(
      median(rs.map((r) => r.screenStillMs)),
    )}, ${median(rs.map((r) => r.frames))} page frames until then (longest ${ms(
      median(rs.map((r) => r.longestFrameMs)),
    )}), CPU over ${OBSERVE_MS} ms: ${cpu}`,
  );
  console.log(
    `  screen settled [${list(rs.map((r) => r.screenStillMs))}], transitions end [${list(rs.map((r) => r.animationsEndMs))}]`,
  );
  console.log(`  transitions and animations (property, count): ${rs[0]?.animated.join(', ') || '-'}`);
}
if (process.env.BENCH_JSON) console.log(JSON.stringify(results, null, 2));

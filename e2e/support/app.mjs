// Starts the real program through WebKitWebDriver and talks to its pages.
import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder, Capabilities } from 'selenium-webdriver';

const launcher = join(dirname(fileURLToPath(import.meta.url)), 'launch-app.sh');
const driverUrl = process.env.VELTO_WEBDRIVER_URL;
if (!driverUrl) throw new Error('VELTO_WEBDRIVER_URL is not set: run the tests through e2e/run.sh');

export const SERVICE = process.env.VELTO_SERVICE ?? 'http://127.0.0.1:47600';

/**
 * Starts the program with a private home folder and waits for its page.
 * `sessionBus`: a D-Bus address the program gets as its session bus (none otherwise).
 * `driver`: the URL of another WebKitWebDriver (one drives one program at a time).
 * @param {{ home?: string, sessionBus?: string, driver?: string }} [options]
 */
export async function startApp({ home, sessionBus, driver: server = driverUrl } = {}) {
  const ownHome = !home;
  home ??= await mkdtemp(join(tmpdir(), 'velto-e2e-home-'));
  const caps = new Capabilities();
  caps.set('browserName', 'velto-panel');
  caps.set('webkitgtk:browserOptions', { binary: launcher, args: sessionBus ? [home, sessionBus] : [home] });
  const driver = await newSession(new Builder().usingServer(server).withCapabilities(caps).build(), home);
  await driver.manage().setTimeouts({ script: 15000 });
  await waitForPage(driver);
  return {
    driver,
    home,
    async quit() {
      const pid = await appPid(home).catch(() => 0);
      await driver.quit().catch(() => {});
      // The program's processes may still write to the home folder as they end.
      for (const end = Date.now() + 5000; pid && (await isRunning(pid)) && Date.now() < end;)
        await new Promise((resolve) => setTimeout(resolve, 50));
      if (pid && (await isRunning(pid))) {
        // Out of the driver's reach (e.g. after a restart): end it ourselves.
        process.kill(pid, 'SIGTERM');
        for (const end = Date.now() + 5000; (await isRunning(pid)) && Date.now() < end;)
          await new Promise((resolve) => setTimeout(resolve, 50));
      }
      if (ownHome) await rm(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    },
  };
}

/**
 * Waits until the current window shows a loaded page with the bridge that has
 * rendered its first screen and loaded its fonts: by then it has told the
 * shell, which shows a new window only then.
 */
export async function waitForPage(driver, timeout = 15000) {
  await driver.wait(
    () =>
      driver.executeScript(
        `return document.readyState === "complete" && typeof window.__VELTO_IPC__ === "object" &&
          (document.getElementById("root")?.childElementCount ?? 0) > 0 && document.fonts.status === "loaded"`,
      ),
    timeout,
    'the page did not load',
  );
}

const settle = `
  const [kind, name, args, done] = arguments;
  window.__VELTO_IPC__[kind](name, args).then(
    (value) => done({ ok: true, value: value === undefined ? null : value }),
    (error) => done({ ok: false, error, isString: typeof error === 'string' }),
  );`;

/** Calls a program command through the page's bridge: {ok, value} or {ok: false, error}. */
export const invoke = (driver, command, args = {}) => driver.executeAsyncScript(settle, 'invoke', command, args);

/** Calls a built-in shell operation through the page's bridge. */
export const op = (driver, operation, args = {}) => driver.executeAsyncScript(settle, 'op', operation, args);

/**
 * The driver's new session, or a failure once the program it started has
 * ended without reaching it (e.g. "already running") or after 90 s: the
 * driver itself would wait for it for ever, and with it the whole run.
 */
async function newSession(session, home) {
  session.catch(() => {}); // a late failure after we gave up is no one's
  let settled = false;
  const created = session.then(
    (driver) => ((settled = true), driver),
    (error) => {
      settled = true;
      throw error;
    },
  );
  // A home used before still names the earlier program until the launcher writes it.
  const earlier = await appPid(home).catch(() => 0);
  const watch = (async () => {
    for (const end = Date.now() + 90000; !settled; await new Promise((resolve) => setTimeout(resolve, 200))) {
      const pid = await appPid(home).catch(() => 0);
      if (pid && pid !== earlier && !(await isRunning(pid)))
        throw new Error(`the program (${pid}) ended before the driver reached it; its output is in the driver's log`);
      if (Date.now() > end) throw new Error('the driver did not reach the program within 90 s');
    }
  })();
  return Promise.race([created, watch]);
}

/** The program's process id (the launcher records it before it execs). */
export async function appPid(home) {
  return Number((await readFile(join(home, 'pid'), 'utf8')).trim());
}

/**
 * Whether a process is still running: any of its threads is neither a zombie
 * nor dead. The main thread turns zombie as soon as it has exited, while the
 * others may still be ending (tens of milliseconds, longer on a busy machine)
 * and, sharing its open files, still hold what it had locked.
 */
export async function isRunning(pid) {
  let threads;
  try {
    threads = await readdir(`/proc/${pid}/task`);
  } catch {
    return false;
  }
  for (const thread of threads) {
    try {
      const stat = await readFile(`/proc/${pid}/task/${thread}/stat`, 'utf8');
      const state = stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3);
      if (state !== 'Z' && state !== 'X') return true;
    } catch {
      // That thread has gone meanwhile.
    }
  }
  return false;
}

// Page helpers for the main window: which screen shows, finding by text,
// typing, clicking, signing in, and restarting the program on the same home.
import { mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { appPid, isRunning, op, startApp } from './app.mjs';
import { DIRECT, resetService } from './service.mjs';

const TIMEOUT = 15000;

// The boot splash and the sign-in screen share the backdrop and card classes;
// the splash is the card with the logo and the loading line only.
const SCREEN = `
  const q = (s) => document.querySelector(s);
  if (q('.app-shell')) return 'frame';
  if (q('.login-approval')) return 'approval';
  if (q('.login-form')) return 'login';
  const card = q('.login-screen > .login-card.glass-strong');
  if (card && card.querySelector('.login-logo')?.textContent === 'V' && !q('.login-title') &&
      card.querySelector('.login-subtitle')?.textContent === 'Velto Panel yükleniyor…') return 'splash';
  return card ? 'other' : 'none';`;

/** 'splash', 'login', 'approval', 'frame', 'none' (nothing rendered) or 'other'. */
export const currentScreen = (driver) => driver.executeScript(SCREEN);

export async function waitForScreen(driver, name, timeout = TIMEOUT) {
  let last;
  await driver
    .wait(async () => (last = await currentScreen(driver)) === name, timeout)
    .catch((err) => {
      throw new Error(`expected the ${name} screen, still ${last}: ${err.message}`);
    });
}

/** The trimmed text of the first element matching css, or null. */
export const textOf = (driver, css) =>
  driver.executeScript('const e = document.querySelector(arguments[0]); return e ? e.textContent.trim() : null', css);

/** The trimmed texts of all elements matching css, in document order. */
// A nav item's label without the unread badge that may sit inside it (page-side function text).
export const OWN_LABEL = `(item) => [...item.querySelector('.sidebar-nav-label').childNodes]
  .filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent).join('').trim()`;

/** The own labels of the nav items that match css. */
export const navLabels = (driver, css = '.sidebar-nav-item') =>
  driver.executeScript(`return [...document.querySelectorAll(arguments[0])].map(${OWN_LABEL})`, css);

export async function waitForText(driver, css, expected, timeout = TIMEOUT) {
  let last;
  await driver
    .wait(async () => (last = await textOf(driver, css)) === expected, timeout)
    .catch((err) => {
      throw new Error(
        `expected ${css} to read ${JSON.stringify(expected)}, got ${JSON.stringify(last)}: ${err.message}`,
      );
    });
}

/** The first element matching css whose trimmed text content equals text (styles aside). */
export async function findByText(driver, css, text, timeout = TIMEOUT) {
  /** @type {any} */ let found;
  const find =
    'return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]) ?? null';
  await driver.wait(
    async () => (found = await driver.executeScript(find, css, text)) !== null,
    timeout,
    `no ${css} reading ${JSON.stringify(text)}`,
  );
  return found;
}

export const clickByText = async (driver, css, text) => (await findByText(driver, css, text)).click();

/** Replaces the value of a field as a user would, key by key. */
export async function typeInto(driver, css, text) {
  const field = await driver.wait(firstMatch(driver, css), TIMEOUT, `no field ${css}`);
  // Separate calls: in one call the driver drops the text after the chord.
  await field.sendKeys(Key.chord(Key.CONTROL, 'a'));
  await field.sendKeys(Key.BACK_SPACE);
  await field.sendKeys(text);
  const value = await field.getAttribute('value');
  if (value !== text) throw new Error(`${css} holds ${JSON.stringify(value)} after typing ${JSON.stringify(text)}`);
  return field;
}

const firstMatch = (driver, css) => async () => (await driver.findElements(By.css(css)))[0] ?? false;

/** Fills the sign-in form, sets the remember-me box and presses "Giriş Yap". */
export async function signIn(driver, { identifier, password, remember = true }) {
  await waitForScreen(driver, 'login');
  await typeInto(driver, '#identifier', identifier);
  await typeInto(driver, '#password', password);
  const box = await driver.findElement(By.css('.login-remember input[type="checkbox"]'));
  if ((await box.isSelected()) !== remember) await box.click();
  await clickByText(driver, 'button.login-submit', 'Giriş Yap');
}

/**
 * The demo data afresh and a new program signed in as the account that needs no approval.
 * @param {{ frameTimeout?: number, home?: string }} [options]
 */
export async function startSignedIn({ frameTimeout = TIMEOUT, home } = {}) {
  await resetService();
  const app = await startApp({ home });
  await signIn(app.driver, { identifier: DIRECT.address, password: DIRECT.password });
  await waitForScreen(app.driver, 'frame', frameTimeout);
  return app;
}

/** A home folder kept across restarts; the caller removes it. */
export const makeHome = () => mkdtemp(join(tmpdir(), 'velto-e2e-home-'));

/** Quits the program, waits until it is gone and starts it again on the same home. */
export async function restartApp(app) {
  const pid = await appPid(app.home);
  await app.quit();
  for (const end = Date.now() + 10000; await isRunning(pid);) {
    if (Date.now() > end) throw new Error(`the program (${pid}) did not end`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return startApp({ home: app.home });
}

// Installed by the first script that runs in a new document: records every
// screen the page shows from then on, so a short-lived one is not missed.
const RECORD_SCREENS = `
  if (window.__oldDocument) return null;
  if (!window.__screens) {
    const screen = () => { ${SCREEN} };
    window.__screens = [screen()];
    const note = () => { const s = screen(); if (window.__screens.at(-1) !== s) window.__screens.push(s); };
    new MutationObserver(note).observe(document, { childList: true, subtree: true });
  }
  return window.__screens.slice();`;

/**
 * Reloads the page and returns the screens it went through until it showed
 * `last`, recorded from before the page's own script rendered anything.
 * The driver runs the first script only once the new page has loaded; the
 * boot's first question to the program (whether a session is kept) is held
 * back for a while by the test build, so the splash shown meanwhile is there
 * when the recording starts, however busy the machine. A reload whose
 * recording still started late tells nothing and is retried.
 */
export async function screensOfReload(driver, last, attempts = 5) {
  /** @type {any} */ let screens;
  for (let attempt = 0; attempt < attempts; attempt++) {
    const hold = await op(driver, 'e2e:hold_next_invoke', { command: 'has_session', ms: 1500 });
    if (!hold.ok) throw new Error(`the boot could not be held: ${hold.error}`);
    await driver.executeScript('window.__oldDocument = true; location.reload()');
    // While the document is replaced a script may fail; the next try runs in the new one.
    const record = () => driver.executeScript(RECORD_SCREENS).catch(() => null);
    await driver.wait(async () => (screens = await record()) !== null, TIMEOUT, 'the page did not reload');
    await driver
      .wait(
        async () => (screens = (await record()) ?? screens).at(-1) === last,
        TIMEOUT,
        `the reloaded page did not reach the ${last} screen`,
      )
      .catch((err) => {
        throw new Error(`${err.message}: ${JSON.stringify(screens)}`);
      });
    if (screens[0] === 'none' || screens[0] === 'splash') return screens;
  }
  throw new Error(`the recording never started before the first render: ${JSON.stringify(screens)}`);
}

/** Gives the window this inner size and waits until the page has it. */
export async function setWindowSize(driver, size) {
  await driver.manage().window().setRect(size);
  await driver
    .wait(
      () =>
        driver.executeScript(
          'return innerWidth === arguments[0] && innerHeight === arguments[1]',
          size.width,
          size.height,
        ),
      5000,
    )
    .catch(() => {
      throw new Error(`the window did not take the size ${size.width}×${size.height}`);
    });
}

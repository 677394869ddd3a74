// The README's screenshots, taken from the screen as drawn (window backdrop and
// window buttons included) while the real program runs against the development
// service's demo data. Run by scripts/screenshots.sh through e2e/run.sh, which
// provides the private X server, the service and WebKitWebDriver.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { PNG } from 'pngjs';
import { appPid, startApp, waitForPage } from '../e2e/support/app.mjs';
import { DIRECT, resetService } from '../e2e/support/service.mjs';
import { findByText, OWN_LABEL, signIn, waitForScreen } from '../e2e/support/ui.mjs';
import { waitForWindow } from '../e2e/support/x11.mjs';
import { openScreen } from './lib/screen.mjs';

const OUT = process.env.VELTO_SCREENSHOTS_DIR;
if (!OUT) throw new Error('VELTO_SCREENSHOTS_DIR is not set: run scripts/screenshots.sh');
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function geometry(window) {
  const shell = execFileSync('xdotool', ['getwindowgeometry', '--shell', window], { encoding: 'utf8' });
  const value = (key) => Number(shell.match(new RegExp(`^${key}=(\\d+)$`, 'm'))[1]);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

function colours(data) {
  const seen = new Set();
  for (let i = 0; i < data.length; i += 4 * 37) seen.add(data.readUInt32BE(i));
  return seen.size;
}

/** The share of (sampled) pixels that differ between two grabs of one rectangle. */
function changed(a, b) {
  let differ = 0,
    total = 0;
  for (let i = 0; i < a.length; i += 4 * 7, total++) if (a.readUInt32BE(i) !== b.readUInt32BE(i)) differ++;
  return differ / total;
}

// The screen file shows what X has drawn, which trails the page under load:
// wait until the picture has content and holds (nearly) still; an endless
// animation, like the in-window strip's marquee, moves only a small part.
async function save(name, rect) {
  const screen = openScreen();
  let image = screen.grab(rect);
  for (const end = Date.now() + 15000; Date.now() < end;) {
    await pause(400);
    const next = screen.grab(rect);
    const still = changed(image.data, next.data) < 0.04;
    image = next;
    if (still && colours(image.data) > 150) break;
  }
  const png = new PNG({ width: image.width, height: image.height });
  image.data.copy(png.data);
  writeFileSync(join(OUT, `${name}.png`), PNG.sync.write(png));
  console.log(`wrote ${name}.png (${image.width}x${image.height})`);
}

// Data arrive after a view opens, and its entrance animations must have run
// (endless ones, like the strip's marquee, aside).
async function settled(driver) {
  await driver
    .wait(
      () =>
        driver.executeScript(
          `return document.fonts.status === 'loaded' &&
            !document.querySelector('.skeleton, .spinner, [aria-busy="true"]') &&
            document.getAnimations().every((a) => a.playState !== 'running' ||
              a.effect?.getComputedTiming().iterations === Infinity)`,
        ),
      15000,
    )
    .catch(() => console.log('  (still loading after 15 s; taking it anyway)'));
  await pause(800);
}

// A sidebar item by its own label (an unread badge may sit inside it).
async function openSection(driver, label) {
  const item = await driver.wait(
    () =>
      driver.executeScript(
        `return [...document.querySelectorAll('.sidebar-nav-item')].find((item) => (${OWN_LABEL})(item) === arguments[0]) ?? null`,
        label,
      ),
    15000,
    `no sidebar item ${label}`,
  );
  await item.click();
}

test('README screenshots', { timeout: 180000 }, async () => {
  mkdirSync(OUT, { recursive: true });
  await resetService();
  const app = await startApp();
  try {
    const { driver } = app;
    const main = await driver.getWindowHandle();
    const window = await waitForWindow(await appPid(app.home), '^Velto Panel$', { visible: true });
    // The page only: the window's own frame (drawn around it without a
    // compositor) is cut off.
    const shot = async (name) => {
      await settled(driver);
      const outer = geometry(window);
      const [width, height] = await driver.executeScript('return [innerWidth, innerHeight]');
      const x = outer.x + Math.floor((outer.width - width) / 2);
      const y = outer.y + Math.floor((outer.height - height) / 2);
      await save(name, { x, y, width, height });
    };
    // The pointer off the window: no cursor and no hover look in the pictures.
    execFileSync('xdotool', ['mousemove', '10000', '10000']);

    await waitForScreen(driver, 'login');
    await shot('signin');
    await signIn(driver, { identifier: DIRECT.address, password: DIRECT.password });
    await waitForScreen(driver, 'frame');
    await shot('dashboard');

    for (const [name, label] of [
      ['mail', 'Velto Mail'],
      ['notifications', 'Bildirimler'],
      ['devices', 'Cihazlar'],
      ['settings', 'Ayarlar'],
    ]) {
      await openSection(driver, label);
      if (name === 'mail') {
        // The list with a message open reads better than an empty reading pane.
        const first = await driver.wait(
          () => driver.executeScript("return document.querySelector('.mail-list-item')"),
          15000,
          'no mail in the list',
        );
        await first.click();
      }
      await shot(name);
    }

    // The strip, pinned across the top of the screen: with the settings view's
    // button.
    await openSection(driver, 'Ayarlar');
    await (await findByText(driver, 'button', 'Ekranın Üstüne Sabitle')).click();
    await driver.wait(async () => (await driver.getAllWindowHandles()).length === 2, 10000);
    const ribbon = (await driver.getAllWindowHandles()).find((h) => h !== main);
    await driver.switchTo().window(ribbon);
    await waitForPage(driver);
    await driver.wait(
      () =>
        driver.executeScript('return !document.querySelector(".ribbon-set .ribbon-item").classList.contains("warn")'),
      20000,
    );
    await pause(1200);
    const screen = openScreen();
    await save('strip', { x: 0, y: 0, width: screen.width, height: await driver.executeScript('return innerHeight') });
  } finally {
    await app.quit();
  }
});

// Glass blurs what lies behind it: a dialog's card, and the update banner,
// over busy text show that text softened, not readable, at the smallest and a
// large window, in a dark theme and the light one. Measured on the screen as
// drawn (the X server's framebuffer): the sharpness inside a flat part of the
// card, against the same place with the card away.
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { after, before, describe, test } from 'node:test';
import { grabScreen, toPng } from '../../scripts/lib/screen.mjs';
import { openCompose, openMail } from '../support/mail.mjs';
import { startWithUpdateOffered } from '../support/update-offer.mjs';
import { setWindowSize, startSignedIn, waitForScreen } from '../support/ui.mjs';

const SIZES = [
  { width: 960, height: 640 },
  { width: 1600, height: 1000 },
];
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Mean luminance step between neighbouring pixels: high for sharp text, low once blurred. */
function sharpness(image) {
  const lum = (x, y) => {
    const i = (y * image.width + x) * 4;
    return 0.2126 * image.data[i] + 0.7152 * image.data[i + 1] + 0.0722 * image.data[i + 2];
  };
  let sum = 0;
  let n = 0;
  for (let y = 0; y < image.height - 1; y++)
    for (let x = 0; x < image.width - 1; x++, n++)
      sum += Math.abs(lum(x + 1, y) - lum(x, y)) + Math.abs(lum(x, y + 1) - lum(x, y));
  return n ? sum / n : 0;
}

// Busy text behind the card, at the start of the box named by the argument:
// lines of the mail view's title and entries, as the view draws them.
const BUSY = `
  const box = document.createElement('div');
  box.id = 'e2e-busy';
  box.style.cssText = 'font-size:15px;line-height:19px;font-weight:600;white-space:nowrap;overflow:hidden';
  box.textContent = '';
  for (let i = 0; i < 80; i++) {
    const line = document.createElement('div');
    line.textContent = ('Velto Mail · 2 okunmamış — Kime: ayse@velto.example — Konu: Haftalık rapor ').repeat(4);
    box.append(line);
  }
  const place = document.querySelector(arguments[0]);
  place.prepend(box);
  place.scrollTop = 0;
  document.querySelector('.content').scrollTop = 0;`;

// Inside the card's empty message field (its own fill is flat), inset from
// its border, and over the box named by the argument, in screen coordinates.
const STRIPS = `
  const field = document.querySelector('.compose-overlay #mail-body').getBoundingClientRect();
  const over = document.querySelector(arguments[0]).getBoundingClientRect();
  const left = Math.max(field.left + 10, over.left), right = Math.min(field.right - 10, over.right);
  const top = Math.max(field.top + 10, over.top), bottom = Math.min(field.bottom - 10, over.bottom);
  return [{ x: Math.round(screenX + left), y: Math.round(screenY + top),
    width: Math.floor(right - left), height: Math.floor(bottom - top) }];`;

// A marker square in the card's layer (the element named by the argument),
// at the window's lower left: the screen trails the page (by seconds under
// load), and the marker tells when it shows the card, or no longer does.
const MARK = `
  const layer = document.querySelector(arguments[0]);
  const box = layer.getBoundingClientRect();
  const mark = document.createElement('div');
  mark.style.cssText = 'position:absolute;left:' + (4 - box.left) + 'px;top:' + (innerHeight - 12 - box.top) +
    'px;width:8px;height:8px;background:#ff00ff';
  layer.append(mark);
  return { x: screenX + 6, y: screenY + innerHeight - 10, width: 4, height: 4 };`;

// The update banner's padding above and below its text and buttons (its own
// fill is flat there), inside its rounded corners, in screen coordinates.
const BANNER_STRIPS = `
  const card = document.querySelector('.update-banner').getBoundingClientRect();
  return [card.top + 3, card.bottom - 18].map((top) => ({ x: Math.round(screenX + card.left + 16),
    y: Math.round(screenY + top), width: Math.floor(card.width - 32), height: 15 }));`;

const isMarker = (image) => {
  for (let i = 0; i < image.data.length; i += 4)
    if (Math.abs(image.data[i] - 255) > 8 || image.data[i + 1] > 8 || Math.abs(image.data[i + 2] - 255) > 8)
      return false;
  return true;
};

/** The grabs once the screen shows the marker (`shown`) or no longer does, and holds still. */
async function onScreen(measure, mark, shown) {
  let last = null;
  for (const end = Date.now() + 15000; Date.now() < end; await pause(200)) {
    if (isMarker(grabScreen(mark)) !== shown) continue;
    const next = measure();
    if (last && next.every((image, i) => image.data.equals(last[i].data))) return next;
    last = next;
  }
  assert.fail(`the screen did not ${shown ? 'show' : 'drop'} the card within 15 s`);
}

// A card whose fill only fades the sharp text behind it (its backdrop drawn
// translucent over that text) keeps a tenth or more of its sharpness; a
// blurred backdrop leaves a few hundredths.
const MOST_SHARPNESS_KEPT = 0.06;
// Composited, WebKit draws the blurred backdrop over the page as it is: a
// fully blurred one keeps 0.002–0.003 of the sharpness behind it, one over a
// translucent page lets the sharp text through, 0.011–0.014.
const MOST_SHARPNESS_KEPT_COMPOSITED = 0.006;

/**
 * The card in `layer` keeps under MOST_SHARPNESS_KEPT of the sharpness of
 * the busy text behind it in every strip (a script giving screen rectangles)
 * that has text behind it; the grabs are saved to look at when it does not.
 */
/** @param {any} driver @param {{ layer: string, strips: string, over?: string, look: any, file: string, most?: number }} options */
async function assertBlurs(driver, { layer, strips: stripsScript, over, look, file, most = MOST_SHARPNESS_KEPT }) {
  const strips = await driver.executeScript(stripsScript, over);
  const measure = () => strips.map((rect) => grabScreen(rect));
  const mark = await driver.executeScript(MARK, layer);
  const blurred = await onScreen(measure, mark, true);
  // The same strips with the card away (hidden, so nothing moves).
  await driver.executeScript('document.querySelector(arguments[0]).style.visibility = "hidden"', layer);
  const sharp = await onScreen(measure, mark, false);
  await driver.executeScript('document.querySelector(arguments[0]).style.visibility = ""', layer);
  const behind = sharp.map(sharpness);
  const ratios = blurred.map((image, i) => sharpness(image) / behind[i]).filter((_, i) => behind[i] > 8);
  console.log(`# ${look}: the card keeps ${ratios.map((r) => r.toFixed(3))} of the sharpness behind it`);
  if (!(ratios.length > 0 && ratios.every((r) => r < most))) {
    const dir = tmpdir();
    await Promise.all([
      ...blurred.map((image, i) => writeFile(join(dir, `velto-glass-${file}-${i}-card.png`), toPng(image))),
      ...sharp.map((image, i) => writeFile(join(dir, `velto-glass-${file}-${i}-behind.png`), toPng(image))),
    ]);
  }
  assert.ok(ratios.length > 0, `${look}: the text behind the card is not busy enough to tell (${behind})`);
  assert.ok(
    ratios.every((r) => r < most),
    `${look}: the card keeps ${ratios.map((r) => r.toFixed(3))} of the sharpness behind it`,
  );
}

/** Runs `check` in Karbon and Kağıt at each of `sizes`, on a freshly loaded frame per theme. */
async function forEachLook(driver, check, sizes = SIZES) {
  for (const theme of ['karbon', 'kagit']) {
    await driver.executeScript('localStorage.setItem("velto.theme", arguments[0])', theme);
    await driver.navigate().refresh();
    await waitForScreen(driver, 'frame');
    for (const size of sizes) {
      const look = `${theme} ${size.width}×${size.height}`;
      await setWindowSize(driver, size);
      await check({ theme, size, look });
    }
  }
}

async function settle(driver) {
  await driver.wait(
    () =>
      driver.executeScript(`return document.getAnimations().every((a) => a.playState !== 'running' ||
        a.effect?.getComputedTiming().iterations === Infinity)`),
    30000, // long only on a busy machine, where the animations' frames come late
    'the page kept moving',
  );
}

/** The compose form over busy text in the mail view blurs that text, in each look. */
/** @param {any} driver @param {{ sizes: any[], file: string, busy: string, most?: number }} options */
async function composeBlurs(driver, { sizes, file, busy, most }) {
  await forEachLook(
    driver,
    async ({ theme, size, look }) => {
      await openMail(driver);
      await settle(driver);
      await driver.executeScript(BUSY, busy);
      await openCompose(driver);
      await settle(driver);
      await assertBlurs(driver, {
        layer: '.compose-overlay',
        strips: STRIPS,
        over: busy,
        look,
        file: `${file}${theme}-${size.width}`,
        most,
      });
      // Away from the mail view: the form closes with the view.
      await driver.executeScript(
        "document.querySelector('.compose-overlay').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))",
      );
      await driver.wait(
        () => driver.executeScript("return !document.querySelector('.compose-overlay')"),
        5000,
        `${look}: the form did not close`,
      );
    },
    sizes,
  );
}

// This X server has no GPU, so the program paints without compositing and the
// style sheet gives the cards their tints: the blur below is that stand-in.
describe('glass surfaces', () => {
  let app;
  before(async () => {
    app = await startSignedIn();
  });
  after(async () => {
    await app?.quit();
  });

  test('the compose dialog blurs the busy text behind it', async () => {
    await composeBlurs(app.driver, { sizes: SIZES, file: '', busy: '.content-inner' });
  });
});

// Every machine with a GPU composites, and WebKit draws the blur itself (here
// in software GL, compositing forced): the list behind the card must come
// out blurred, not show through where the page under it is translucent.
describe('glass surfaces, composited', () => {
  let home, app;
  before(async () => {
    home = await mkdtemp(join(tmpdir(), 'velto-e2e-glass-'));
    await writeFile(join(home, 'rendering'), 'composited');
    app = await startSignedIn({ home });
  });
  after(async () => {
    await app?.quit();
    await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });

  test('the compose dialog blurs the busy text behind it', async () => {
    assert.equal(await app.driver.executeScript('return document.documentElement.dataset.render ?? null'), null);
    await composeBlurs(app.driver, {
      sizes: [{ width: 1280, height: 820 }],
      file: 'composited-',
      busy: '.mail-list-scroll',
      most: MOST_SHARPNESS_KEPT_COMPOSITED,
    });
  });
});

// The banner shows once an offered update is installed: the program runs
// from a copy in its home, which the update replaces, and checks 10 s after
// the frame appears (again after each reload, the page's update state being
// new).
describe('the update banner', () => {
  let offer, app;
  before(async () => {
    offer = await startWithUpdateOffered('velto-e2e-glass-');
    app = offer.app;
  });
  after(async () => {
    await offer?.stop();
  });

  test('blurs the busy text of the dashboard behind it', async () => {
    const { driver } = app;
    await forEachLook(driver, async ({ theme, size, look }) => {
      await driver.wait(
        () => driver.executeScript("return !!document.querySelector('.update-banner')"),
        60000,
        `${look}: no update banner`,
      );
      await driver.executeScript("if (!document.getElementById('e2e-busy')) {" + BUSY + '}', '.content-inner');
      await settle(driver);
      await assertBlurs(driver, {
        layer: '.update-banner',
        strips: BANNER_STRIPS,
        look,
        file: `banner-${theme}-${size.width}`,
      });
    });
  });
});

// Glass blurs what lies behind it: a dialog's card over busy text shows that
// text softened, not readable, at the smallest and a large window, in a dark
// theme and the light one. Measured on the screen as drawn (the X server's
// framebuffer): the sharpness inside the card's empty message field, against
// the same place with the dialog away.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { after, before, describe, test } from 'node:test';
import { grabScreen, toPng } from '../../scripts/lib/screen.mjs';
import { openCompose, openMail } from '../support/mail.mjs';
import { startSignedIn, waitForScreen } from '../support/ui.mjs';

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

// Busy text behind the dialog, in the view's own box: lines of the mail
// view's title and entries, as the content area draws them.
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
  document.querySelector('.content-inner').prepend(box);
  document.querySelector('.content').scrollTop = 0;`;

// Inside the card's empty message field (its own fill is flat), inset from
// its border, in screen coordinates.
const STRIPS = `
  const field = document.querySelector('.compose-overlay #mail-body').getBoundingClientRect();
  return [{ x: Math.round(screenX + field.left + 10), y: Math.round(screenY + field.top + 10),
    width: Math.floor(field.width - 20), height: Math.floor(field.height - 20) }];`;

// A marker square in the dialog's layer, beside the card: the screen trails
// the page (by seconds under load), and the marker tells when it shows the
// dialog, or no longer does.
const MARK = `
  const mark = document.createElement('div');
  mark.style.cssText = 'position:absolute;left:4px;top:' + (innerHeight - 12) + 'px;width:8px;height:8px;background:#ff00ff';
  document.querySelector('.compose-overlay').append(mark);
  return { x: screenX + 6, y: screenY + innerHeight - 10, width: 4, height: 4 };`;

const isMarker = (image) => {
  for (let i = 0; i < image.data.length; i += 4)
    if (Math.abs(image.data[i] - 255) > 8 || image.data[i + 1] > 8 || Math.abs(image.data[i + 2] - 255) > 8) return false;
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
  assert.fail(`the screen did not ${shown ? 'show' : 'drop'} the dialog within 15 s`);
}

async function settle(driver) {
  await driver.wait(
    () =>
      driver.executeScript(`return document.getAnimations().every((a) => a.playState !== 'running' ||
        a.effect?.getComputedTiming().iterations === Infinity)`),
    10000,
    'the page kept moving',
  );
}

describe('glass surfaces', () => {
  let app;
  before(async () => {
    app = await startSignedIn();
  });
  after(async () => {
    await app?.quit();
  });

  test('the compose dialog blurs the busy text behind it', async () => {
    const { driver } = app;
    for (const theme of ['karbon', 'kagit']) {
      await driver.executeScript('localStorage.setItem("velto.theme", arguments[0])', theme);
      await driver.navigate().refresh();
      await waitForScreen(driver, 'frame');
      for (const size of SIZES) {
        const look = `${theme} ${size.width}×${size.height}`;
        await driver.manage().window().setRect(size);
        await driver.wait(
          () => driver.executeScript('return innerWidth === arguments[0] && innerHeight === arguments[1]', size.width, size.height),
          5000,
          `${look}: the window did not take its size`,
        );
        await openMail(driver);
        await settle(driver);
        await driver.executeScript(BUSY);
        await openCompose(driver);
        await settle(driver);
        const strips = await driver.executeScript(STRIPS);
        const measure = () => strips.map((rect) => grabScreen(rect));
        const mark = await driver.executeScript(MARK);
        const blurred = await onScreen(measure, mark, true);
        // The same strips with the dialog away (hidden, so nothing moves).
        await driver.executeScript("document.querySelector('.compose-overlay').style.visibility = 'hidden'");
        const sharp = await onScreen(measure, mark, false);
        await driver.executeScript("document.querySelector('.compose-overlay').style.visibility = ''");
        const behind = sharp.map(sharpness);
        const ratios = blurred.map((image, i) => sharpness(image) / behind[i]).filter((_, i) => behind[i] > 8);
        if (!(ratios.length > 0 && ratios.every((r) => r < 0.3))) {
          const dir = tmpdir();
          await Promise.all([
            ...blurred.map((image, i) => writeFile(join(dir, `velto-glass-${theme}-${size.width}-${i}-dialog.png`), toPng(image))),
            ...sharp.map((image, i) => writeFile(join(dir, `velto-glass-${theme}-${size.width}-${i}-behind.png`), toPng(image))),
          ]);
        }
        assert.ok(ratios.length > 0, `${look}: the text behind the card is not busy enough to tell (${behind})`);
        assert.ok(ratios.every((r) => r < 0.3), `${look}: the card keeps ${ratios.map((r) => r.toFixed(2))} of the sharpness behind it`);
        // Away from the mail view: the form closes with the view.
        await driver.executeScript("document.querySelector('.compose-overlay').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))");
        await driver.wait(() => driver.executeScript("return !document.querySelector('.compose-overlay')"), 5000, `${look}: the form did not close`);
      }
    }
  });
});

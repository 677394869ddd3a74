// Painting without a GPU (this X server renders in software): the program
// paints without compositing and tells the page, and the screens look as they
// do composited. Compared on the screen as drawn, one program of each way.
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { describe, test } from 'node:test';
import { grabScreen, toPng } from '../../scripts/lib/screen.mjs';
import { op } from '../support/app.mjs';
import { openCompose, openMail } from '../support/mail.mjs';
import { OWN_LABEL, startSignedIn, waitForScreen } from '../support/ui.mjs';

const SIZE = { width: 1280, height: 820 };
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The window below the strip (whose clock and figures move).
const AREA = `
  const ribbon = document.querySelector('.ribbon')?.getBoundingClientRect().bottom ?? 0;
  return { x: Math.round(screenX), y: Math.round(screenY + ribbon + 2),
    width: innerWidth, height: Math.floor(innerHeight - ribbon - 2) };`;

const MARK = `
  const mark = document.createElement('div');
  mark.id = 'e2e-mark';
  mark.style.cssText = 'position:fixed;left:4px;bottom:4px;width:8px;height:8px;background:#ff00ff;z-index:2147483647';
  document.body.append(mark);
  return { x: screenX + 6, y: screenY + innerHeight - 10, width: 4, height: 4 };`;

const isMarker = (image) => {
  for (let i = 0; i < image.data.length; i += 4)
    if (Math.abs(image.data[i] - 255) > 8 || image.data[i + 1] > 8 || Math.abs(image.data[i + 2] - 255) > 8)
      return false;
  return true;
};

async function onScreen(mark, shown) {
  for (const end = Date.now() + 30000; Date.now() < end; await pause(200))
    if (isMarker(grabScreen(mark)) === shown) return;
  assert.fail(`the screen did not ${shown ? 'show' : 'drop'} the marker within 30 s`);
}

/**
 * A view of a signed-in program painted one way (`show` brings it up), as
 * the screen shows it at rest below the strip.
 */
async function viewOnScreen(rendering, show) {
  const home = await mkdtemp(join(tmpdir(), 'velto-e2e-home-'));
  if (rendering) await writeFile(join(home, 'rendering'), rendering);
  const app = await startSignedIn({ home });
  try {
    const { driver } = app;
    const marked = await driver.executeScript('return document.documentElement.dataset.render ?? null');
    await driver.manage().window().setRect(SIZE);
    await driver.wait(
      () =>
        driver.executeScript(
          'return innerWidth === arguments[0] && innerHeight === arguments[1]',
          SIZE.width,
          SIZE.height,
        ),
      5000,
      'the window did not take its size',
    );
    await show(driver);
    // The greeting and the view's entrance run their course; the pointer leaves.
    await driver.executeScript("document.querySelector('.greeting-toast')?.click(); document.activeElement?.blur()");
    await driver.wait(
      () => driver.executeScript("return !document.querySelector('.greeting-toast')"),
      10000,
      'the greeting stayed',
    );
    await driver.wait(
      () =>
        driver.executeScript(`return document.getAnimations().every((a) => a.playState !== 'running' ||
        a.effect?.getComputedTiming().iterations === Infinity)`),
      30000, // long only on a busy machine, where the animations' frames come late
      'the page kept moving',
    );
    const area = await driver.executeScript(AREA);
    // The screen trails the page (by seconds under load, composited): a
    // marker square painted over the view tells when the screen has caught
    // up; once it is gone again, the view is taken when it holds still.
    const mark = await driver.executeScript(MARK);
    await onScreen(mark, true);
    await driver.executeScript("document.getElementById('e2e-mark').remove()");
    await onScreen(mark, false);
    let last = null;
    for (const end = Date.now() + 20000; Date.now() < end; await pause(250)) {
      const next = grabScreen(area);
      if (last && next.data.equals(last.data)) return { marked, image: next };
      last = next;
    }
    assert.fail(`${rendering ?? 'default'}: the screen did not hold still`);
  } finally {
    await app.quit();
    await rm(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  }
}

/** The settings view: the sidebar, the theme cards, the switches. */
async function showSettings(driver) {
  await driver.executeScript(
    `[...document.querySelectorAll('.sidebar-nav-item')].find((e) => (${OWN_LABEL})(e) === 'Ayarlar').click()`,
  );
  await driver.wait(
    () => driver.executeScript("return !!document.querySelector('.theme-grid')"),
    10000,
    'no settings view',
  );
}

/** The compose form over the mail view, in Kağıt: a glass card over a dimmed view. */
async function showComposeInKagit(driver) {
  await driver.executeScript('localStorage.setItem("velto.theme", "kagit")');
  await driver.navigate().refresh();
  await waitForScreen(driver, 'frame');
  await openMail(driver);
  await openCompose(driver);
  // The caret blinks in the first field.
  await driver.executeScript('document.activeElement?.blur()');
}

// Bounds: the two ways differ in antialiasing and by a shade of the backdrop
// (0.1 % of the pixels by more than 3 %, about 2/255 on average); a page
// that keeps old pixels, a missing layer or an unpainted view differ by 18 %
// and more.

/** Share of pixels whose colour differs by more than 3 % in any channel, and the mean difference. */
function distance(a, b) {
  assert.equal(a.width, b.width);
  assert.equal(a.height, b.height);
  let far = 0;
  let sum = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    let most = 0;
    for (let c = 0; c < 3; c++) {
      const d = Math.abs(a.data[i + c] - b.data[i + c]);
      sum += d;
      most = Math.max(most, d);
    }
    if (most > 255 * 0.03) far++;
  }
  const pixels = a.data.length / 4;
  return { far: far / pixels, mean: sum / (pixels * 3) };
}

describe('painting without a GPU', () => {
  /** The two ways of painting a view look alike; the screens are saved to look at when they do not. */
  async function assertAlike(name, software, composited) {
    const { far, mean } = distance(software.image, composited.image);
    if (far > 0.03 || mean > 4) {
      await writeFile(join(tmpdir(), `velto-rendering-${name}-software.png`), toPng(software.image));
      await writeFile(join(tmpdir(), `velto-rendering-${name}-composited.png`), toPng(composited.image));
    }
    console.log(
      `# ${name}: ${(far * 100).toFixed(2)} % of pixels differ by more than 3 %, mean difference ${mean.toFixed(2)}/255`,
    );
    assert.ok(far <= 0.03, `${name}: ${(far * 100).toFixed(2)} % of the pixels differ by more than 3 %`);
    assert.ok(mean <= 4, `${name}: the mean difference is ${mean.toFixed(2)}/255`);
  }

  test('the page is told, and a screen looks as it does composited', async () => {
    const composited = await viewOnScreen('composited', showSettings);
    const software = await viewOnScreen(null, showSettings);
    assert.equal(software.marked, 'software', 'the page of a program without a GPU is not told');
    assert.equal(composited.marked, null, 'a composited page is told it paints in software');
    await assertAlike('settings', software, composited);
  });

  // The card was paper over the bare base here, grey over the dimmed view
  // composited, and the dimmed view darker composited: 82 % of the pixels
  // apart.
  test('a dialog in Kağıt looks as it does composited', async () => {
    const composited = await viewOnScreen('composited', showComposeInKagit);
    const software = await viewOnScreen(null, showComposeInKagit);
    await assertAlike('compose-kagit', software, composited);
  });

  test('every window of the program is told', async () => {
    const app = await startSignedIn();
    try {
      assert.deepEqual(await op(app.driver, 'e2e:ribbon', { action: 'open' }), { ok: true, value: null });
      const handles = await app.driver.getAllWindowHandles();
      const marks = [];
      for (const handle of handles) {
        await app.driver.switchTo().window(handle);
        marks.push(await app.driver.executeScript('return document.documentElement.dataset.render ?? null'));
      }
      assert.ok(handles.length >= 2, 'the strip window did not open');
      assert.deepEqual(
        marks,
        handles.map(() => 'software'),
      );
    } finally {
      await app.quit();
    }
  });
});

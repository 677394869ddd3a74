// Controls as WebKitGTK draws them in the real program, in a dark theme and
// the light one, at the smallest and a large window: check boxes take the
// theme's accent instead of GTK's own fill, the update banner keeps its bold
// line on one line, and the compose form fits without scrolling. With
// VELTO_E2E_SHOTS set, each view is also saved there as a PNG.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { clickNav, settle } from '../support/look.mjs';
import { openCompose, openMail } from '../support/mail.mjs';
import { screenshot } from '../support/screenshot.mjs';
import { startWithUpdateOffered } from '../support/update-offer.mjs';
import { setWindowSize, waitForScreen } from '../support/ui.mjs';

const SIZES = [
  { width: 960, height: 640 },
  { width: 1600, height: 1000 },
];
// The accent a ticked box is filled with.
const ACCENTS = { karbon: [0xe5, 0xe7, 0xeb], kagit: [0xe2, 0x50, 0x2f] };
const SHOTS = process.env.VELTO_E2E_SHOTS;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function shoot(driver, name) {
  if (!SHOTS) return;
  await mkdir(SHOTS, { recursive: true });
  await writeFile(join(SHOTS, `${name}.png`), await driver.takeScreenshot(), 'base64');
}

// The banner shows once an offered update is installed: the program runs from
// a copy in its home, which the update replaces, and checks 10 s after the
// frame appears (again after each reload).
describe('controls in Karbon and Kağıt', () => {
  let offer, app;
  before(async () => {
    offer = await startWithUpdateOffered('velto-e2e-controls-');
    app = offer.app;
  });
  after(async () => {
    await offer?.stop();
  });

  /**
   * Every theme and size in turn, on a freshly loaded frame; `check` returns
   * what is wrong in a look (or nothing), and every look is seen before the
   * test fails.
   */
  async function eachLook(check) {
    const { driver } = app;
    const failures = [];
    for (const theme of Object.keys(ACCENTS)) {
      await driver.executeScript('localStorage.setItem("velto.theme", arguments[0])', theme);
      await driver.navigate().refresh();
      await waitForScreen(driver, 'frame');
      for (const size of SIZES) {
        await setWindowSize(driver, size);
        const look = `${theme}-${size.width}x${size.height}`;
        const failure = await check({ theme, size, look });
        if (failure) failures.push(`${look}: ${failure}`);
      }
    }
    assert.deepEqual(failures, []);
  }

  test("ticked check boxes are filled with the theme's accent", async () => {
    const { driver } = app;
    await eachLook(async ({ theme, look }) => {
      await clickNav(driver, 'Ayarlar');
      await driver.wait(
        () => driver.executeScript("return document.querySelectorAll('.segment-check input:checked').length > 0"),
        10000,
        `${look}: no ticked box in the settings`,
      );
      await driver.executeScript(
        "document.querySelector('.segment-check input:checked').scrollIntoView({ block: 'center' })",
      );
      await settle(driver);
      await shoot(driver, `settings-${look}`);
      const box =
        await driver.executeScript(`const r = document.querySelector('.segment-check input:checked').getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };`);
      const image = await screenshot(driver);
      // The box's inside, short of its rounded edge.
      let near = 0;
      let total = 0;
      for (let y = Math.ceil(box.y + 3); y < Math.floor(box.y + box.height - 3); y++)
        for (let x = Math.ceil(box.x + 3); x < Math.floor(box.x + box.width - 3); x++, total++) {
          const i = (y * image.width + x) * 4;
          const accent = ACCENTS[theme];
          if ([0, 1, 2].every((c) => Math.abs(image.data[i + c] - accent[c]) <= 24)) near++;
        }
      assert.ok(total > 0, `${look}: the box ${JSON.stringify(box)} is empty`);
      // The tick covers part of it; the rest is the accent.
      if (near / total < 0.4) return `${near} of ${total} pixels of the ticked box are the accent`;
    });
  });

  test('the update banner keeps its bold line and its buttons on one line each', async () => {
    const { driver } = app;
    await eachLook(async ({ look }) => {
      await clickNav(driver, 'Panel');
      await driver.wait(
        () => driver.executeScript("return !!document.querySelector('.update-banner')"),
        60000,
        `${look}: no update banner`,
      );
      await settle(driver);
      await shoot(driver, `dashboard-banner-${look}`);
      const lines = await driver.executeScript(`
        const lines = (e) => { const r = document.createRange(); r.selectNodeContents(e);
          return new Set([...r.getClientRects()].filter((x) => x.width > 0).map((x) => Math.round(x.top))).size; };
        return [...document.querySelectorAll('.update-banner strong, .update-banner button')].map((e) => [e.textContent.trim(), lines(e)]);`);
      const broken = lines.filter(([, n]) => n !== 1);
      if (broken.length > 0) return `broken over lines: ${JSON.stringify(broken)}`;
      const box =
        await driver.executeScript(`const r = document.querySelector('.update-banner').getBoundingClientRect();
        return { left: r.left, right: r.right, width: innerWidth };`);
      if (box.left < 0 || box.right > box.width) return `the banner leaves the window: ${JSON.stringify(box)}`;
    });
  });

  test('the compose form fits the window without scrolling inside its card', async () => {
    const { driver } = app;
    await eachLook(async ({ look }) => {
      await openMail(driver);
      // A selected row in the list, for the shot.
      await driver.executeScript("document.querySelector('.mail-list-item')?.click()");
      await settle(driver);
      await shoot(driver, `mail-${look}`);
      await openCompose(driver);
      await settle(driver);
      await shoot(driver, `compose-${look}`);
      const card = await driver.executeScript(`const c = document.querySelector('.compose-card');
        return { scroll: c.scrollHeight, client: c.clientHeight, body: document.querySelector('#mail-body').getBoundingClientRect().height };`);
      await driver.executeScript(
        "document.querySelector('.compose-overlay').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))",
      );
      await driver.wait(
        () => driver.executeScript("return !document.querySelector('.compose-overlay')"),
        5000,
        `${look}: the form did not close`,
      );
      if (card.scroll > card.client + 1) return `the card scrolls: ${JSON.stringify(card)}`;
    });
  });

  test("views with pills, switches and the store's select, for the record", { skip: !SHOTS }, async () => {
    const { driver } = app;
    await eachLook(async ({ look }) => {
      for (const [section, name] of [
        ['Velto Agent', 'agent'],
        ['Cihazlar', 'devices'],
      ]) {
        await clickNav(driver, section);
        await pause(1500);
        await settle(driver);
        await shoot(driver, `${name}-${look}`);
      }
    });
  });
});

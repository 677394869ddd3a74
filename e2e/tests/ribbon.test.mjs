// The pinned status strip: its window across the top of the screen, the
// strip's items, its close button over the moving items and the switch to the
// dock bar made in the main window. Its cost while nothing changes is
// measured by bench/shell/idle.sh.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { grabScreen } from '../../scripts/lib/screen.mjs';
import { op, startApp, waitForPage } from '../support/app.mjs';
import { resetService } from '../support/service.mjs';

const THEMES = ['blueprint', 'nova', 'karbon', 'gunbatimi', 'okyanus', 'orman', 'kagit'];
// Screenshots of the strip and the dock bar in every theme go here when set.
const SHOTS = process.env.VELTO_SHOTS_DIR;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe('the pinned status strip', () => {
  let app, driver, main, ribbon;

  before(async () => {
    await resetService();
    app = await startApp();
    driver = app.driver;
    main = await driver.getWindowHandle();
  });
  after(async () => {
    await app?.quit();
  });

  /** A preference set in the main window, as its settings view would. */
  async function setInMain(key, value) {
    await driver.switchTo().window(main);
    await driver.executeScript('localStorage.setItem(arguments[0], arguments[1])', key, value);
    await driver.switchTo().window(ribbon);
  }

  test('opens across the top of the screen, 30 px high, and shows the live items', async () => {
    assert.equal((await op(driver, 'e2e:ribbon', { action: 'open' })).ok, true);
    await driver.wait(async () => (await driver.getAllWindowHandles()).length === 2, 10000);
    ribbon = (await driver.getAllWindowHandles()).find((h) => h !== main);
    await driver.switchTo().window(ribbon);
    await waitForPage(driver);
    assert.equal(await driver.executeScript('return location.hash'), '#ribbon');
    assert.deepEqual(await driver.executeScript('return [innerHeight, screenY]'), [30, 0]);

    // The first probe ends (online or not): the connection item leaves its checking look.
    await driver.wait(
      () =>
        driver.executeScript('return !document.querySelector(".ribbon-set .ribbon-item").classList.contains("warn")'),
      20000,
      'the first probe did not end',
    );
    const texts = await driver.executeScript(
      'return [...document.querySelector(".ribbon-set").querySelectorAll(".ribbon-item")].map((e) => e.textContent)',
    );
    assert.match(texts.at(-1), /^Velto Panel v\d+\.\d+\.\d+/);
    assert.match(texts[1], /^Velto API: (çalışıyor|erişilemiyor)$/);
    // As many copies of the item set as it takes to fill the strip twice
    // over; they follow a change of the set's width at the page's next frame.
    /** @type {any} */ let copies;
    await driver
      .wait(async () => {
        copies = await driver.executeScript(`const ribbon = document.querySelector('.ribbon');
          const sets = ribbon.querySelectorAll('.ribbon-track > .ribbon-set');
          return { copies: sets.length,
            need: Math.max(2, Math.ceil(ribbon.clientWidth / sets[0].getBoundingClientRect().width) + 1) };`);
        return copies.copies === copies.need;
      }, 5000)
      .catch(() => assert.fail(`the strip's copies: ${JSON.stringify(copies)}`));
    // Painted without a GPU, the track jumps by items (ribbon-marquee.test.mjs) instead of gliding.
    assert.deepEqual(
      await driver.executeScript(`const s = getComputedStyle(document.querySelector(".ribbon-track"));
        return [document.documentElement.dataset.render, s.animationName, s.willChange]`),
      ['software', 'none', 'transform'],
    );
  });

  // Screenshots for a person to look at (VELTO_SHOTS_DIR), as the settings
  // view's are: what each theme must hold is checked by the tests around it.
  test(
    'screenshots in every theme, as strip and as dock bar',
    { skip: !SHOTS && 'VELTO_SHOTS_DIR not set' },
    async () => {
      for (const dock of ['0', '1']) {
        await setInMain('velto.dockMode', dock);
        const root = dock === '1' ? '.ribbon-window > .dockbar' : '.ribbon-window > .ribbon';
        await driver.wait(
          () => driver.executeScript('return !!document.querySelector(arguments[0])', root),
          5000,
          `no ${root}`,
        );
        for (const theme of THEMES) {
          await setInMain('velto.theme', theme);
          await driver.wait(
            () => driver.executeScript('return document.documentElement.dataset.theme === arguments[0]', theme),
            5000,
          );
          await pause(400);
          await writeFile(
            join(SHOTS, `${dock === '1' ? 'dock' : 'strip'}-${theme}.png`),
            Buffer.from(await driver.takeScreenshot(), 'base64'),
          );
        }
      }
      await setInMain('velto.theme', 'blueprint');
    },
  );

  test('the close button reads clearly over the moving items and takes the press, in a dark theme and Kağıt', async () => {
    // The marquee held at one moment after another: what shows inside the
    // button's ring must stay the same (the items fade out before it), while
    // the same box further left shows the items passing.
    // Without a GPU the track jumps by items instead (held while the pointer
    // is over the strip): there the track is put where the glide would be.
    const HOLD = `const [t] = arguments;
      const run = document.getAnimations().find((a) => a.animationName === 'ribbon-scroll');
      const track = document.querySelector('.ribbon-track');
      if (run) {
        run.pause();
        run.currentTime = t;
      } else track.style.transform = 'translateX(' + (-t / 34000) * track.firstElementChild.getBoundingClientRect().width + 'px)';
      const b = document.querySelector('.ribbon-close').getBoundingClientRect();
      return { x: screenX + b.x + 4, y: screenY + b.y + 4, width: b.width - 8, height: b.height - 8,
        onTop: document.elementFromPoint(b.x + b.width / 2, b.y + b.height / 2) === document.querySelector('.ribbon-close') };`;
    // The screen trails the page: a grab once it holds still.
    const steadyGrab = async (rect) => {
      let last = grabScreen(rect);
      for (const end = Date.now() + 5000; Date.now() < end;) {
        await pause(150);
        const next = grabScreen(rect);
        if (next.data.equals(last.data)) return next;
        last = next;
      }
      return last;
    };
    const difference = (a, b) => {
      let sum = 0;
      for (let i = 0; i < a.data.length; i += 4)
        for (let c = 0; c < 3; c++) sum += Math.abs(a.data[i + c] - b.data[i + c]);
      return sum / (a.data.length / 4) / 3;
    };
    await setInMain('velto.dockMode', '0');
    await driver.wait(
      () => driver.executeScript('return !!document.querySelector(".ribbon-window > .ribbon .ribbon-close")'),
      5000,
      'no strip',
    );
    // The pointer rests on the strip's left end, away from the boxes grabbed.
    await driver
      .actions()
      .move({ origin: await driver.findElement(By.css('.ribbon')), x: -780, y: 0 })
      .perform();
    for (const theme of ['karbon', 'kagit']) {
      await setInMain('velto.theme', theme);
      await driver.wait(
        () => driver.executeScript('return document.documentElement.dataset.theme === arguments[0]', theme),
        5000,
      );
      // The theme's repaint reaches the screen first: the button's box holds still for a second.
      const first = await driver.executeScript(HOLD, 0);
      let still = 0;
      for (let last = grabScreen(first), end = Date.now() + 10000; still < 6 && Date.now() < end;) {
        await pause(200);
        const next = grabScreen(first);
        still = next.data.equals(last.data) ? still + 1 : 0;
        last = next;
      }
      const inButton = [];
      const leftOfIt = [];
      for (let t = 0; t < 34000; t += 1700) {
        const box = await driver.executeScript(HOLD, t);
        assert.ok(box.onTop, `${theme}: the close button is covered`);
        inButton.push(await steadyGrab(box));
        leftOfIt.push(await steadyGrab({ ...box, x: box.x - 160 }));
      }
      await driver.executeScript("document.getAnimations().find((a) => a.animationName === 'ribbon-scroll')?.play()");
      const most = (images) => Math.max(...images.map((image) => difference(image, images.at(-1))));
      assert.ok(most(leftOfIt) > 12, `${theme}: the items did not pass (${most(leftOfIt).toFixed(1)})`);
      assert.ok(
        most(inButton) < 14,
        `${theme}: the items show through the close button (${most(inButton).toFixed(1)})`,
      );
    }
    await setInMain('velto.theme', 'blueprint');
  });

  test('switches to the dock bar and back at once when the main window changes dock mode', async () => {
    await setInMain('velto.dockMode', '1');
    await driver.wait(
      () => driver.executeScript('return !!document.querySelector(".dockbar") && !document.querySelector(".ribbon")'),
      5000,
    );
    const clock = () =>
      driver.executeScript('return document.querySelector(".dockbar-items").lastElementChild.textContent');
    const first = await clock();
    assert.match(first, /^\d\d:\d\d:\d\d$/);
    await driver.wait(async () => (await clock()) !== first, 3000, 'the clock does not tick');
    await setInMain('velto.dockMode', '0');
    await driver.wait(
      () => driver.executeScript('return !!document.querySelector(".ribbon") && !document.querySelector(".dockbar")'),
      5000,
    );
  });

  test('unpinning closes the strip window', async () => {
    await driver.switchTo().window(main);
    assert.equal((await op(driver, 'e2e:ribbon', { action: 'close' })).ok, true);
    await driver.wait(async () => (await driver.getAllWindowHandles()).length === 1, 10000);
  });
});

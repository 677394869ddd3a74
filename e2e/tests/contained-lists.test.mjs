// The long lists' scrolling boxes are contained (a scrolled frame lays out and
// paints the box alone): a 2,000-message folder and 5,030 notifications. Each
// box looks on screen as it does uncontained, and still scrolls by the wheel
// (real X button events), by keys and by script, its windowed list following.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { grabScreen, toPng } from '../../scripts/lib/screen.mjs';
import { startApp } from '../support/app.mjs';
import { fillFolder, openMail, waitForList } from '../support/mail.mjs';
import { addNotifications, closeLive, openNotifications, sleep } from '../support/notify.mjs';
import { DIRECT, resetService } from '../support/service.mjs';
import { signIn, waitForScreen } from '../support/ui.mjs';

const SIZE = { width: 1280, height: 820 };
const MESSAGES = 2000;
const NOTIFICATIONS = 5000;

const LISTS = [
  {
    name: 'the mail list',
    box: '.mail-list-scroll',
    entry: '.mail-list-item',
    async open(driver) {
      await openMail(driver);
      await driver.executeScript(
        `[...document.querySelectorAll('.mail-folder-tab')].find((t) => t.firstChild.textContent === 'Gönderilenler').click()`,
      );
      await waitForList(
        driver,
        (s) => s.folder === 'Gönderilenler' && s.subjects?.[0] === `Toplu mesaj ${MESSAGES}`,
        'SENT',
      );
    },
  },
  {
    name: 'the notification list',
    box: 'main.content',
    entry: '.notif-row',
    async open(driver) {
      await openNotifications(driver);
      await driver.wait(
        () => driver.executeScript('return !!document.querySelector(".notif-list.windowed")'),
        60000,
        'the long notification list did not show',
      );
    },
  },
];

// The box on screen (inside its edges), its scroll position and the entry at
// its middle (or, when the middle falls between two entries, the one below):
// a list index for windowed entries, else the entry's text.
const BOX = `
  const [selector, entry] = arguments;
  const box = document.querySelector(selector);
  const r = box.getBoundingClientRect();
  const at = (dy) => document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2 + dy)?.closest(entry);
  const middle = at(0) ?? at(12);
  return {
    screen: { x: Math.round(screenX + r.left), y: Math.round(screenY + r.top), width: Math.floor(r.width), height: Math.floor(r.height) },
    scrollTop: box.scrollTop, max: box.scrollHeight - box.clientHeight,
    middle: middle ? (middle.dataset.index ?? middle.dataset.listIndex ?? middle.textContent) : null,
    contain: getComputedStyle(box).contain,
  };`;

const boxOf = (driver, list) => driver.executeScript(BOX, list.box, list.entry);

/** After two frames, the screen grabs of `area` until three in a row are the same. */
async function stillScreen(driver, area) {
  await driver.executeAsyncScript(
    'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));',
  );
  let last = null;
  let same = 0;
  for (const end = Date.now() + 20000; Date.now() < end; await sleep(150)) {
    const next = grabScreen(area);
    same = last && next.data.equals(last.data) ? same + 1 : 0;
    if (same === 2) return next;
    last = next;
  }
  assert.fail('the screen did not hold still');
}

/** How many pixels differ, and by how much at most in any channel. */
const differing = (a, b) => {
  let count = 0;
  let most = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    const d = Math.max(...[0, 1, 2].map((c) => Math.abs(a.data[i + c] - b.data[i + c])));
    if (d > 0) count++;
    most = Math.max(most, d);
  }
  return { count, most };
};

/** Waits until `accept` holds for the box's state; returns that state. */
async function waitForBox(driver, list, accept, what) {
  /** @type {any} */ let last;
  await driver
    .wait(async () => accept((last = await boxOf(driver, list))), 10000)
    .catch(() => assert.fail(`${list.name}: ${what}; still ${JSON.stringify({ ...last, screen: undefined })}`));
  return last;
}

const scrollTo = (driver, list, top) =>
  driver.executeScript('document.querySelector(arguments[0]).scrollTop = arguments[1]', list.box, top);

let app;

before(async () => {
  await resetService();
  await fillFolder(DIRECT.address, 'SENT', MESSAGES, { subject: 'Toplu mesaj' });
  app = await startApp();
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 60000 });
  await signIn(driver, { identifier: DIRECT.address, password: DIRECT.password });
  await waitForScreen(driver, 'frame', 20000);
  await driver.manage().window().setRect(SIZE);
  // The notifications arrive as the live connection catches up (a sync), as they would after a while offline.
  await openNotifications(driver);
  await driver.wait(
    () => driver.executeScript('return document.querySelector(".notif-status")?.textContent.trim() === "Canlı bağlı"'),
    15000,
    'the notifications view is not live',
  );
  await addNotifications(DIRECT.address, NOTIFICATIONS, 'Toplu bildirim');
  await closeLive(DIRECT.address, 4002);
  await LISTS[1].open(driver);
  await driver.executeScript("document.querySelector('.greeting-toast')?.click()");
});

after(async () => {
  await app?.quit();
});

for (const list of LISTS) {
  describe(`${list.name}, contained`, () => {
    test('is contained, and looks on screen as it does uncontained', async () => {
      const { driver } = app;
      await list.open(driver);
      execFileSync('xdotool', ['mousemove', '0', '0']); // no entry under the pointer
      await driver.executeScript('document.activeElement?.blur()');
      await driver.wait(
        () =>
          driver.executeScript(`return document.getAnimations().every((a) => a.playState !== 'running' ||
          a.effect?.getComputedTiming().iterations === Infinity)`),
        30000, // long only on a busy machine, where the animations' frames come late
        'the view kept moving',
      );
      const start = await boxOf(driver, list);
      assert.match(start.contain, /strict|size layout paint/, `${list.name} is not contained: ${start.contain}`);
      // Mid-list, so that entries are cut at both edges of the box.
      await scrollTo(driver, list, Math.round(start.max / 2) + 37);
      await waitForBox(
        driver,
        list,
        (s) => s.middle !== null && s.scrollTop > 0,
        'no entry at the middle after scrolling',
      );
      const contained = await stillScreen(driver, start.screen);
      // Through the CSS object model: the page's policy refuses inline style sheets.
      await driver.executeScript(
        "document.querySelector(arguments[0]).style.setProperty('contain', 'none', 'important')",
        list.box,
      );
      try {
        assert.equal((await boxOf(driver, list)).contain, 'none');
        const uncontained = await stillScreen(driver, start.screen);
        // The same pixels; at most the antialiasing of a few rounded edges may
        // shift by a shade (an entry clipped, moved or left unpainted differs
        // in whole rows of pixels, by far more).
        const { count, most } = differing(contained, uncontained);
        if (count > 0) {
          const name = list.box.replace(/\W+/g, '-');
          await writeFile(join(tmpdir(), `velto-contained${name}.png`), toPng(contained));
          await writeFile(join(tmpdir(), `velto-uncontained${name}.png`), toPng(uncontained));
        }
        console.log(`# ${list.name}: ${count} pixels differ from the uncontained box, by at most ${most}/255`);
        assert.ok(
          most <= 12 && count <= (contained.width * contained.height) / 1000,
          `${count} pixels of ${list.name} differ from the uncontained box, by up to ${most}/255 (shots in ${tmpdir()})`,
        );
      } finally {
        await driver.executeScript("document.querySelector(arguments[0]).style.removeProperty('contain')", list.box);
      }
    });

    test('scrolls by script, by the wheel and by keys, its entries following', async () => {
      const { driver } = app;
      await list.open(driver);
      await scrollTo(driver, list, 0);
      const top = await waitForBox(driver, list, (s) => s.scrollTop === 0 && s.middle !== null, 'not back at the top');
      assert.ok(top.max > 100000, `${list.name} is only ${top.max} px longer than its box`);
      const atTop = await stillScreen(driver, top.screen);

      // By script: far down, and the entries there are in the document and on screen.
      await scrollTo(driver, list, 50000);
      const scripted = await waitForBox(
        driver,
        list,
        (s) => s.middle !== null && s.middle !== top.middle,
        'scrolling by script left the same entry in the middle',
      );
      // The windowed list corrects the position a little as it measures the entries it draws.
      assert.ok(Math.abs(scripted.scrollTop - 50000) < 1000, `scrolled to ${scripted.scrollTop}, not about 50000`);
      assert.ok(
        differing(atTop, await stillScreen(driver, top.screen)).count > 0,
        'the screen did not follow the script',
      );

      // By the wheel: five notches down with the pointer over the box.
      await scrollTo(driver, list, 0);
      await waitForBox(driver, list, (s) => s.scrollTop === 0, 'not back at the top');
      const { x, y, width, height } = top.screen;
      execFileSync('xdotool', ['mousemove', String(x + Math.round(width / 2)), String(y + Math.round(height / 2))]);
      execFileSync('xdotool', ['click', '--repeat', '5', '--delay', '30', '5']);
      await waitForBox(
        driver,
        list,
        (s) => s.scrollTop > 100 && s.middle !== null && s.middle !== top.middle,
        'the wheel did not scroll it',
      );
      execFileSync('xdotool', ['mousemove', '0', '0']);

      // By keys, from the entry in the middle of the box: Page Down, then Page Up back to the top.
      await scrollTo(driver, list, 0);
      await waitForBox(driver, list, (s) => s.scrollTop === 0, 'not back at the top');
      await driver.executeScript(
        `const r = document.querySelector(arguments[0]).getBoundingClientRect();
        document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2).closest(arguments[1]).focus()`,
        list.box,
        list.entry,
      );
      await driver.actions().sendKeys(Key.PAGE_DOWN).perform();
      const paged = await waitForBox(
        driver,
        list,
        (s) => s.scrollTop > top.screen.height / 2 && s.middle !== top.middle,
        'Page Down did not scroll it',
      );
      assert.equal(
        await driver.executeScript('return document.activeElement.matches(arguments[0])', list.entry),
        true,
        'the focused entry left the document',
      );
      await driver.actions().sendKeys(Key.PAGE_UP).perform();
      await waitForBox(
        driver,
        list,
        (s) => s.scrollTop === 0 && s.middle === top.middle,
        `Page Up did not go back from ${paged.scrollTop}`,
      );
      await scrollTo(driver, list, 0);
    });

    test('End and Home from a focused entry reach the last and the first entry, which take the focus', async () => {
      const { driver } = app;
      await list.open(driver);
      await scrollTo(driver, list, 0);
      const top = await waitForBox(driver, list, (s) => s.scrollTop === 0 && s.middle !== null, 'not back at the top');
      await driver.executeScript(
        `const r = document.querySelector(arguments[0]).getBoundingClientRect();
        document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2).closest(arguments[1]).focus()`,
        list.box,
        list.entry,
      );
      const edges = [
        { key: Key.END, name: 'End', reached: (s) => s.lastDrawnIsLast && s.atEnd },
        { key: Key.HOME, name: 'Home', reached: (s) => s.firstDrawnIsFirst && s.scrollTop === 0 },
      ];
      for (const { key, name, reached } of edges) {
        await driver.actions().sendKeys(key).perform();
        // Held for a while: the list measures the entries it draws there and may grow after the jump.
        let state;
        let held = 0;
        for (const end = Date.now() + 10000; Date.now() < end && held < 5; await sleep(100)) {
          state = await edgeOf(driver, list);
          held = reached(state) ? held + 1 : 0;
        }
        assert.ok(held >= 5, `${list.name}: ${name} did not reach the edge entry; ${JSON.stringify(state)}`);
        const edge = key === Key.END ? state.lastIndex : 0;
        assert.equal(state.focused, String(edge), `${list.name}: after ${name} the focus is not on the entry reached`);
        assert.ok(state.focusedInView, `${list.name}: the entry reached by ${name} is not in view`);
      }
      assert.equal((await boxOf(driver, list)).middle, top.middle);
    });
  });
}

// Where a windowed list stands: whether its drawn entries run to its first or
// last (no room kept for entries before or after them), whether the box is
// scrolled to its end, and the focused entry's index and visibility.
const EDGE = `
  const [selector, entry] = arguments;
  const box = document.querySelector(selector);
  const entries = [...box.querySelectorAll(entry)];
  const window = entries[0].parentElement;
  const style = getComputedStyle(window);
  const focused = document.activeElement?.closest(entry);
  const r = box.getBoundingClientRect();
  const f = focused?.getBoundingClientRect();
  return {
    scrollTop: box.scrollTop,
    atEnd: box.scrollTop >= box.scrollHeight - box.clientHeight - 1,
    lastIndex: entries.at(-1).dataset.index,
    firstDrawnIsFirst: style.paddingTop === '0px' && entries[0].dataset.index === '0',
    lastDrawnIsLast: style.paddingBottom === '0px',
    focused: focused?.dataset.index ?? null,
    focusedInView: !!f && f.top >= r.top - 1 && f.bottom <= r.bottom + 1,
  };`;

const edgeOf = (driver, list) => driver.executeScript(EDGE, list.box, list.entry);

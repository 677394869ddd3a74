// The status strip carries more items than it has room for: with nobody
// touching a window its marquee keeps moving, so that every item comes into
// view within one cycle, in the main window's strip and in the pinned one
// (here painted without a GPU); the dock bar shows all of its items at once.
// Without a GPU the track jumps by whole items every few seconds (each frame
// of a glide would be a repaint); composited, it glides, and a resting window
// keeps all of its motion running.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { op, waitForPage } from '../support/app.mjs';
import { makeHome, startSignedIn } from '../support/ui.mjs';

// One cycle of the marquee, with room for a late step and a busy machine.
const CYCLE_MS = 34000;
const SEEN_TIMEOUT = CYCLE_MS + 6000;
// A window rests 8 s after its last input.
const REST_TIMEOUT = 15000;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const waitForRest = (driver) =>
  driver.wait(
    () => driver.executeScript("return document.documentElement.dataset.motion === 'rest'"),
    REST_TIMEOUT,
    'the window did not rest',
  );

// Records, every quarter second, which items (by place in the set) lie wholly
// between the strip's fades, in either copy, and the track's transforms.
const WATCH = `
  const ribbon = document.querySelector(arguments[0]);
  const box = ribbon.getBoundingClientRect();
  const left = box.left + parseFloat(getComputedStyle(ribbon, '::before').width);
  const right = box.right - parseFloat(getComputedStyle(ribbon, '::after').width);
  const track = ribbon.querySelector('.ribbon-track');
  const sets = [...ribbon.querySelectorAll('.ribbon-set')];
  const watch = (window.__marquee = { seen: new Set(), transforms: new Set(), emptyTrack: 0 });
  const look = () => {
    for (const set of sets)
      [...set.querySelectorAll('.ribbon-item')].forEach((item, i) => {
        const r = item.getBoundingClientRect();
        if (r.left >= left && r.right <= right) watch.seen.add(i);
      });
    watch.transforms.add(getComputedStyle(track).transform);
    // The strip's right end past the last copy: bare track.
    watch.emptyTrack = Math.max(watch.emptyTrack, box.right - track.lastElementChild.getBoundingClientRect().right);
  };
  look();
  watch.timer = setInterval(look, 250);`;

const WATCHED = `
  const watch = window.__marquee;
  const items = [...document.querySelector(arguments[0]).querySelector('.ribbon-set').querySelectorAll('.ribbon-item')];
  return { unseen: items.filter((_, i) => !watch.seen.has(i)).map((e) => e.textContent),
    items: items.length, transforms: watch.transforms.size, motion: document.documentElement.dataset.motion,
    emptyTrack: Math.round(watch.emptyTrack) };`;

/** Watches the strip `css` of the current window, untouched, until every item has shown. */
async function everyItemComesIntoView(driver, css) {
  await waitForRest(driver);
  await driver.executeScript(WATCH, css);
  /** @type {any} */ let state;
  try {
    await driver.wait(async () => (state = await driver.executeScript(WATCHED, css)).unseen.length === 0, SEEN_TIMEOUT);
  } catch {
    assert.fail(`${css}: items never in view within ${SEEN_TIMEOUT / 1000} s: ${JSON.stringify(state)}`);
  } finally {
    await driver.executeScript('clearInterval(window.__marquee?.timer)');
  }
  assert.ok(state.items >= 5, `${css}: only ${state.items} items`);
  assert.ok(state.transforms > 1, `${css}: the track never moved`);
  assert.ok(state.emptyTrack <= 0, `${css}: ${state.emptyTrack} px of empty track showed at the strip's end`);
  assert.equal(state.motion, 'rest', `${css}: the window was woken meanwhile`);
}

describe('the strip left alone, painted without a GPU', () => {
  let app, driver, main;
  before(async () => {
    app = await startSignedIn();
    driver = app.driver;
    main = await driver.getWindowHandle();
  });
  after(async () => {
    await app?.quit();
  });

  test('the in-window strip brings every item into view', async () => {
    assert.equal(await driver.executeScript('return document.documentElement.dataset.render'), 'software');
    await driver.manage().window().setRect({ width: 960, height: 720 });
    await driver.wait(
      () => driver.executeScript('return innerWidth === 960'),
      5000,
      'the window did not take its size',
    );
    await everyItemComesIntoView(driver, '.ribbon');
  });

  test('the pinned strip brings every item into view', async () => {
    assert.equal((await op(driver, 'e2e:ribbon', { action: 'open' })).ok, true);
    await driver.wait(async () => (await driver.getAllWindowHandles()).length === 2, 10000, 'no strip window');
    await driver.switchTo().window((await driver.getAllWindowHandles()).find((h) => h !== main));
    await waitForPage(driver);
    await driver.wait(() => driver.executeScript('return !!document.querySelector(".ribbon-window > .ribbon")'), 5000);
    await everyItemComesIntoView(driver, '.ribbon-window > .ribbon');
  });

  test('the dock bar shows every item within the bar', async () => {
    await driver.switchTo().window(main);
    await driver.executeScript("localStorage.setItem('velto.dockMode', '1')");
    await driver.switchTo().window((await driver.getAllWindowHandles()).find((h) => h !== main));
    await driver.wait(
      () => driver.executeScript('return !!document.querySelector(".dockbar-items")'),
      5000,
      'no dock bar',
    );
    await waitForRest(driver);
    const outside = await driver.executeScript(`
      const bar = document.querySelector('.dockbar').getBoundingClientRect();
      const parts = document.querySelectorAll('.dockbar-brand, .dockbar-item, .ribbon-close');
      return [parts.length, [...parts].filter((e) => {
        const r = e.getBoundingClientRect();
        return r.width === 0 || r.left < bar.left || r.right > bar.right || r.top < bar.top || r.bottom > bar.bottom;
      }).map((e) => e.textContent)];`);
    assert.ok(outside[0] >= 4, `only ${outside[0]} parts in the dock bar`);
    assert.deepEqual(outside[1], []);
  });
});

describe('a resting window, composited', () => {
  test('keeps the marquee, the dots and the glow running', async () => {
    const home = await makeHome();
    await writeFile(join(home, 'rendering'), 'composited');
    const app = await startSignedIn({ home });
    try {
      const { driver } = app;
      assert.equal(await driver.executeScript('return document.documentElement.dataset.render ?? null'), null);
      await waitForRest(driver);
      // A moment at rest: nothing paused meanwhile.
      await pause(1000);
      const running = await driver.executeScript(`
        const state = (css, pseudo) => document.getAnimations()
          .filter((a) => a.effect?.target?.matches(css) && (a.effect.pseudoElement ?? null) === pseudo)
          .map((a) => a.playState);
        const track = getComputedStyle(document.querySelector('.ribbon-track'));
        return { motion: document.documentElement.dataset.motion, track: state('.ribbon-track', null),
          glide: [track.animationName, track.animationDuration, track.animationTimingFunction,
            track.animationIterationCount, track.willChange],
          dots: [...new Set(state('.ribbon-dot', null))],
          glow: state('.view-hero', '::before') };`);
      assert.deepEqual(running, {
        motion: 'rest',
        track: ['running'],
        // Only the track's transform moves: 34 s a cycle, linear, endless.
        glide: ['ribbon-scroll', '34s', 'linear', 'infinite', 'transform'],
        dots: ['running'],
        glow: ['running'],
      });
    } finally {
      await app.quit();
    }
  });
});

// Holds the glide of the strip `css` at one moment of its cycle after another:
// the widest stretch of bare track at the strip's right end, and how far one
// whole cycle moves the track (one copy of the item set, so that the next
// copy takes the first one's place without a jump).
const SEEK = `
  const ribbon = document.querySelector(arguments[0]);
  const track = ribbon.querySelector('.ribbon-track');
  const run = track.getAnimations().find((a) => a.animationName === 'ribbon-scroll');
  const right = ribbon.getBoundingClientRect().right;
  run.pause();
  let emptyTrack = -Infinity;
  for (let t = 0; t < 34000; t += 100) {
    run.currentTime = t;
    emptyTrack = Math.max(emptyTrack, right - track.lastElementChild.getBoundingClientRect().right);
  }
  run.currentTime = 33999;
  const cycle = -new DOMMatrix(getComputedStyle(track).transform).m41;
  run.play();
  return { strip: ribbon.clientWidth, set: Math.round(track.firstElementChild.getBoundingClientRect().width),
    copies: track.querySelectorAll(':scope > .ribbon-set').length, emptyTrack: Math.round(emptyTrack),
    cycleOff: Math.round(Math.abs(cycle - track.firstElementChild.getBoundingClientRect().width)) };`;

/** The glide of the strip `css` never bares its track and moves one copy a cycle. */
async function fillsTheStrip(driver, css, { minCopies }) {
  // The copies follow a change of width at the page's next frame.
  await driver
    .wait(
      () =>
        driver.executeScript(
          `const ribbon = document.querySelector(arguments[0]);
          const track = ribbon.querySelector('.ribbon-track');
          const need = Math.ceil(ribbon.clientWidth / track.firstElementChild.getBoundingClientRect().width) + 1;
          return track.querySelectorAll(':scope > .ribbon-set').length >= need;`,
          css,
        ),
      5000,
    )
    .catch(() => {});
  const glide = await driver.executeScript(SEEK, css);
  assert.ok(glide.copies >= minCopies, `${css}: ${JSON.stringify(glide)}`);
  assert.ok(glide.emptyTrack <= 0, `${css}: empty track showed: ${JSON.stringify(glide)}`);
  assert.equal(glide.cycleOff, 0, `${css}: a cycle did not move the track by one copy: ${JSON.stringify(glide)}`);
}

describe('the strip on a wide screen, composited', () => {
  let app, driver, main;
  before(async () => {
    const home = await makeHome();
    await writeFile(join(home, 'rendering'), 'composited');
    app = await startSignedIn({ home });
    driver = app.driver;
    main = await driver.getWindowHandle();
  });
  after(async () => {
    await app?.quit();
  });

  test('the in-window strip, the window as wide as the screen, never runs out of items', async () => {
    await driver.manage().window().setRect({ x: 0, width: 1600, height: 900 });
    await driver.wait(() => driver.executeScript('return innerWidth === 1600'), 5000, 'the window did not widen');
    await fillsTheStrip(driver, '.app-shell > .ribbon', { minCopies: 2 });
  });

  test('the pinned strip never runs out of items, also when few segments make its set narrow', async () => {
    assert.equal((await op(driver, 'e2e:ribbon', { action: 'open' })).ok, true);
    await driver.wait(async () => (await driver.getAllWindowHandles()).length === 2, 10000, 'no strip window');
    await driver.switchTo().window((await driver.getAllWindowHandles()).find((h) => h !== main));
    await waitForPage(driver);
    await driver.wait(() => driver.executeScript('return !!document.querySelector(".ribbon-window > .ribbon")'), 5000);
    // The profile's session and device items are in: the set is at its widest.
    await driver.wait(
      () => driver.executeScript('return document.querySelector(".ribbon-set").children.length === 13'),
      10000,
      'the profile items did not come',
    );
    await fillsTheStrip(driver, '.ribbon-window > .ribbon', { minCopies: 3 });

    // Two segments only, switched in the main window.
    const strip = await driver.getWindowHandle();
    await driver.switchTo().window(main);
    await driver.executeScript(
      `localStorage.setItem('velto.ribbonSegments', JSON.stringify({ connection: false, api: false, latency: true,
        speed: false, session: false, device: false, version: true }))`,
    );
    await driver.switchTo().window(strip);
    await driver.wait(
      () => driver.executeScript('return document.querySelector(".ribbon-set").children.length === 3'),
      5000,
      'the segments did not change',
    );
    await fillsTheStrip(driver, '.ribbon-window > .ribbon', { minCopies: 5 });
  });
});

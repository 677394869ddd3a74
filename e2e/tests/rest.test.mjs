// A window left alone rests (here, painted without a GPU): its endless
// motion pauses, while the focused field keeps showing its caret; the field
// itself stays editable all along, and the first input brings the motion
// back. The approval ring is the exception: it keeps turning on screen while
// the sign-in waits, painted either way.
import assert from 'node:assert/strict';
import { rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { grabScreen } from '../../scripts/lib/screen.mjs';
import { startApp } from '../support/app.mjs';
import { NEEDS_APPROVAL, resetService } from '../support/service.mjs';
import { clickByText, makeHome, signIn, typeInto, waitForScreen } from '../support/ui.mjs';

// The window rests after 8 s without input.
const REST_TIMEOUT = 15000;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const STATE = `
  const field = document.activeElement;
  const ring = document.querySelector('.login-approval-ring');
  return {
    motion: document.documentElement.dataset.motion,
    focused: field?.id || null,
    readOnly: field?.readOnly ?? null,
    caretHidden: field ? getComputedStyle(field).caretColor === 'rgba(0, 0, 0, 0)' : null,
    glow: document.getAnimations().filter((a) => a.effect?.pseudoElement === '::before').map((a) => a.playState),
    ring: ring ? ring.getAnimations().map((a) => a.playState) : null,
  };`;

async function waitForMotion(driver, motion) {
  /** @type {any} */ let state;
  await driver
    .wait(async () => (state = await driver.executeScript(STATE)).motion === motion, REST_TIMEOUT)
    .catch((err) => {
      throw new Error(`the window did not turn ${motion}: ${JSON.stringify(state)} (${err.message})`);
    });
  return state;
}

// The focused field's inside on the screen, its border and focus ring left out.
const FIELD_INSIDE = `const r = document.activeElement.getBoundingClientRect();
  return { x: Math.round(screenX + r.left + 4), y: Math.round(screenY + r.top + 4),
           width: Math.floor(r.width - 8), height: Math.floor(r.height - 8) };`;

const nextFrames = (driver) =>
  driver.executeAsyncScript(
    'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));',
  );
const differingPixels = (a, b) => {
  let count = 0;
  for (let i = 0; i < a.data.length; i += 4)
    if (Math.max(...[0, 1, 2].map((c) => Math.abs(a.data[i + c] - b.data[i + c]))) > 40) count++;
  return count;
};

/**
 * The focused field shows its caret, on the screen itself: over more than
 * one blink the field as drawn differs, by a line of pixels, from the same
 * field with its caret made transparent.
 */
async function assertCaretShown(driver) {
  const inside = await driver.executeScript(FIELD_INSIDE);
  await driver.executeScript("document.activeElement.style.caretColor = 'transparent'");
  let without;
  try {
    await nextFrames(driver);
    await pause(300);
    without = grabScreen(inside);
  } finally {
    await driver.executeScript("document.activeElement.style.caretColor = ''");
  }
  await nextFrames(driver);
  const caret = [];
  for (let i = 0; i < 9; i++, await pause(200)) caret.push(differingPixels(without, grabScreen(inside)));
  assert.ok(Math.max(...caret) >= 6, `the caret covers at most ${Math.max(...caret)} pixels of the field`);
}

/**
 * Once the window rests (8 s and more after the last input), the ring as the
 * screen shows it: grabs a fraction of a turn apart must differ, and the
 * motion must not have woken meanwhile.
 */
async function ringTurnsAtRest(driver) {
  assert.deepEqual((await waitForMotion(driver, 'rest')).ring, ['running']);
  const ring =
    await driver.executeScript(`const r = document.querySelector('.login-approval-ring').getBoundingClientRect();
    return { x: Math.round(screenX + r.x), y: Math.round(screenY + r.y), width: Math.ceil(r.width), height: Math.ceil(r.height) };`);
  const frames = new Set();
  // Grabs 170 ms apart (never a whole number of .8 s turns between two),
  // until three frames differ: on a loaded machine painting without a GPU the
  // ring may show a new frame only every second or so, while a ring that
  // stands still never shows a second one. Grabbing the screen is no input:
  // the window stays at rest throughout, as the check below confirms.
  let grabs = 0;
  while (frames.size < 3 && grabs < 40) {
    if (grabs++ > 0) await pause(170);
    frames.add(grabScreen(ring).data.toString('base64'));
  }
  assert.ok(frames.size >= 3, `the resting ring showed only ${frames.size} different frames in ${grabs} grabs`);
  assert.deepEqual(await driver.executeScript(STATE).then((s) => [s.motion, s.ring]), ['rest', ['running']]);
}

describe('a window left alone', () => {
  let app;
  before(async () => {
    await resetService();
    app = await startApp();
    await waitForScreen(app.driver, 'login');
  });
  after(async () => {
    await app?.quit();
  });

  test('the sign-in screen rests with its field focused and editable, and takes typing at once', async () => {
    const { driver } = app;
    // Every change of the focused field's read-only state, from now on.
    await driver.executeScript(`window.__readOnlyChanges = [];
      new MutationObserver((records) => window.__readOnlyChanges.push(...records.map((r) => r.target.id)))
        .observe(document.body, { subtree: true, attributeFilter: ['readonly'] });`);
    assert.deepEqual(await waitForMotion(driver, 'rest'), {
      motion: 'rest',
      focused: 'identifier',
      readOnly: false,
      caretHidden: false,
      glow: ['paused'],
      ring: null,
    });
    await assertCaretShown(driver);
    // Text that comes without a key press (an input method, a paste from a
    // menu) reaches the resting field and leaves it resting.
    await driver.executeScript("document.execCommand('insertText', false, 'el@')");
    assert.deepEqual(
      await driver.executeScript('return [document.activeElement.value, document.documentElement.dataset.motion]'),
      ['el@', 'rest'],
    );
    // typeInto checks that every key arrived.
    await typeInto(driver, '#identifier', NEEDS_APPROVAL.address);
    assert.deepEqual(await driver.executeScript(STATE), {
      motion: 'on',
      focused: 'identifier',
      readOnly: false,
      caretHidden: false,
      glow: ['running'],
      ring: null,
    });
    assert.deepEqual(await driver.executeScript('return window.__readOnlyChanges'), []);
  });

  test('the approval ring turns while the window is in use and goes on turning at rest', async () => {
    const { driver } = app;
    await signIn(driver, { identifier: NEEDS_APPROVAL.address, password: NEEDS_APPROVAL.password });
    await waitForScreen(driver, 'approval');
    await driver
      .actions()
      .move({ origin: await driver.findElement(By.css('.login-approval-ring')) })
      .perform();
    assert.deepEqual((await driver.executeScript(STATE)).ring, ['running']);
    await ringTurnsAtRest(driver);
    await clickByText(driver, 'button', 'Vazgeç');
    await waitForScreen(driver, 'login');
  });
});

describe('the approval wait, composited', () => {
  test('the ring goes on turning at rest', async () => {
    await resetService();
    const home = await makeHome();
    await writeFile(join(home, 'rendering'), 'composited');
    const app = await startApp({ home });
    try {
      const { driver } = app;
      assert.equal(await driver.executeScript('return document.documentElement.dataset.render ?? null'), null);
      await signIn(driver, { identifier: NEEDS_APPROVAL.address, password: NEEDS_APPROVAL.password });
      await waitForScreen(driver, 'approval');
      await ringTurnsAtRest(driver);
    } finally {
      await app.quit();
      await rm(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    }
  });
});

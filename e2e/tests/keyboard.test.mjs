// The keyboard in the program's dialogs, with real key presses: a dialog takes
// focus when it opens, Escape closes the topmost one only and never one that
// holds what the user typed, focus goes back to
// the button that opened it, and while an overlay shows, Tab stays inside it:
// nothing behind it takes focus, a press of Enter or a click.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { openDownloads } from '../support/downloads.mjs';
import { openCompose, openMail } from '../support/mail.mjs';
import { openNotifications } from '../support/notify.mjs';
import { clickByText, findByText, startSignedIn, textOf, typeInto } from '../support/ui.mjs';

const TIMEOUT = 15000;

/** What has focus: its tag, id and own text, and which of the dialogs it lies in. */
const FOCUS = `
  const e = document.activeElement;
  if (!e || e === document.body) return null;
  return {
    tag: e.tagName.toLowerCase(),
    id: e.id,
    text: e.textContent.trim(),
    in: ['.compose-card', '.downloads-panel', '.document-card'].find((s) => e.closest(s)) ?? null,
  };`;
const focused = (driver) => driver.executeScript(FOCUS);

const pressEscape = (driver) => driver.actions().keyDown(Key.ESCAPE).keyUp(Key.ESCAPE).perform();
const pressEnter = (driver) => driver.actions().keyDown(Key.ENTER).keyUp(Key.ENTER).perform();
const pressTab = (driver, shift = false) =>
  shift
    ? driver.actions().keyDown(Key.SHIFT).keyDown(Key.TAB).keyUp(Key.TAB).keyUp(Key.SHIFT).perform()
    : driver.actions().keyDown(Key.TAB).keyUp(Key.TAB).perform();

/** What has focus after each of `count` presses of Tab (Shift+Tab when `shift`): its id, else its text. */
async function tabRound(driver, count, shift = false) {
  const seen = [];
  for (let i = 0; i < count; i++) {
    await pressTab(driver, shift);
    const now = await focused(driver);
    seen.push(now ? `${now.id || now.text}${now.in ? '' : ' (behind the overlay)'}` : 'the page body');
  }
  return seen;
}

/** The stops a round of Tab meets from the stop at `from` (-1: the box itself), once round and one further. */
function expectedRound(stops, from, shift) {
  const at = (k) => stops[((k % stops.length) + stops.length) % stops.length];
  return stops.concat(stops[0]).map((_, i) => (shift ? at(Math.max(from, 0) - 1 - i) : at(from + 1 + i)));
}

const NAV = (label) => `[...document.querySelectorAll('.sidebar-nav-item')]
  .find((e) => e.querySelector('.sidebar-nav-label')?.firstChild?.textContent.trim() === ${JSON.stringify(label)})`;
const goTo = (driver, label) => driver.executeScript(`${NAV(label)}.click()`);
const activeSection = (driver) =>
  driver.executeScript(
    `return document.querySelector('.sidebar-nav-item.active .sidebar-nav-label')?.firstChild?.textContent.trim()`,
  );

/**
 * Whether the page behind an overlay answers: does a sidebar item take focus
 * when asked, and does it lie in an inert part, which no click reaches?
 */
const behindAnswers = (driver) =>
  driver.executeScript(`
    const item = ${NAV('Panel')};
    item.focus();
    const tookFocus = document.activeElement === item;
    item.blur();
    return { tookFocus, inert: item.closest('[inert]') !== null };`);

const shows = (driver, css) => driver.executeScript('return !!document.querySelector(arguments[0])', css);

async function waitUntilGone(driver, css, what) {
  await driver.wait(async () => !(await shows(driver, css)), TIMEOUT, `${what} is still open`);
}

describe('keyboard in dialogs', () => {
  let app;
  before(async () => {
    app = await startSignedIn({ frameTimeout: 20000 });
  });
  after(() => app?.quit());
  // A test that failed may have left its overlay open over the page that the next one needs.
  beforeEach(async () => {
    const OVERLAYS = '.compose-overlay, .downloads-overlay, .document-overlay';
    for (let i = 0; i < 3 && app && (await shows(app.driver, OVERLAYS)); i++) {
      await pressEscape(app.driver);
      await app.driver.sleep(300);
    }
  });

  test('compose takes focus on open; Escape closes it and gives focus back to "Yeni Mail"', async () => {
    const { driver } = app;
    await openMail(driver);
    await openCompose(driver);
    assert.deepEqual(await focused(driver), { tag: 'input', id: 'mail-to', text: '', in: '.compose-card' });

    await pressEscape(driver);
    await waitUntilGone(driver, '.compose-overlay', 'the compose form');
    const back = await focused(driver);
    assert.equal(back?.text, 'Yeni Mail');
    assert.equal(back?.in, null);
  });

  test('Escape closes only the topmost of two open dialogs: the downloads panel over the account-deletion form', async () => {
    const { driver } = app;
    await goTo(driver, 'Güvenlik');
    await clickByText(driver, 'button', 'Hesabımı Sil');
    await driver.wait(async () => (await focused(driver))?.id === 'deletePassword', TIMEOUT, 'the form took no focus');
    await typeInto(driver, '#deletePassword', 'yarım kalan');

    await openDownloads(driver);
    assert.equal((await focused(driver))?.in, '.downloads-panel');

    await pressEscape(driver);
    await waitUntilGone(driver, '.downloads-overlay', 'the downloads panel');
    assert.equal(
      await driver.executeScript("return document.querySelector('#deletePassword')?.value ?? null"),
      'yarım kalan',
      'the form below must stay open as it was',
    );
    // Back on the sidebar's downloads button, which opened the panel.
    assert.match((await focused(driver))?.text ?? '', /^İndirilenler/);

    // The form holds a typed password: Escape leaves it, "Vazgeç" gives it up.
    await pressEscape(driver);
    await driver.sleep(300);
    assert.equal(
      await driver.executeScript("return document.querySelector('#deletePassword')?.value ?? null"),
      'yarım kalan',
    );
    await clickByText(driver, '.security-danger-card button', 'Vazgeç');
    await waitUntilGone(driver, '#deletePassword', 'the account-deletion form');
    assert.equal(await shows(driver, '.security-danger-card button.button-danger'), true);
  });

  test('a draft in the compose form survives Tab past "Gönder", Enter and Escape: focus wraps to "Kime", the sidebar is out of reach', async () => {
    const { driver } = app;
    await openMail(driver);
    await openCompose(driver);
    await typeInto(driver, '#mail-to', 'ayse@velto.example');
    await typeInto(driver, '#mail-body', 'Yarın görüşelim.');
    // Focus ends in the subject, where the rounds of Tab below start.
    await typeInto(driver, '#mail-subject', 'Yarım kalan taslak');

    const stops = ['mail-to', 'mail-subject', 'mail-body', 'Dosya Ekle', 'Vazgeç', 'Gönder'];
    assert.deepEqual(await tabRound(driver, stops.length + 1), expectedRound(stops, 1, false));
    assert.deepEqual(await tabRound(driver, stops.length + 1, true), expectedRound(stops, 2, true));
    assert.deepEqual(await behindAnswers(driver), { tookFocus: false, inert: true });

    // Onto "Gönder", then one Tab further: "Kime", where Enter sends nothing and switches nothing.
    for (let i = 0; i < stops.length && (await focused(driver))?.text !== 'Gönder'; i++) await pressTab(driver);
    await pressTab(driver);
    assert.equal((await focused(driver))?.id, 'mail-to');
    await pressEnter(driver);
    await driver.sleep(300);
    assert.equal(await activeSection(driver), 'Velto Mail');
    assert.equal(
      await driver.executeScript("return document.querySelector('#mail-subject')?.value ?? null"),
      'Yarım kalan taslak',
    );

    // Escape throws nothing away: the form stays open with everything typed.
    await pressEscape(driver);
    await driver.sleep(500);
    assert.equal(await shows(driver, '.compose-overlay'), true, 'Escape closed a compose form holding a draft');
    assert.deepEqual(
      await driver.executeScript(
        "return ['#mail-to', '#mail-subject', '#mail-body'].map((s) => document.querySelector(s)?.value ?? null)",
      ),
      ['ayse@velto.example', 'Yarım kalan taslak', 'Yarın görüşelim.'],
    );
    await clickByText(driver, '.compose-card button', 'Vazgeç');
    await waitUntilGone(driver, '.compose-overlay', 'the compose form');
    assert.deepEqual(await behindAnswers(driver), { tookFocus: true, inert: false });
  });

  for (const { name, open, box } of [
    {
      name: 'blocked senders',
      box: '.compose-card',
      open: async (driver) => {
        await openMail(driver);
        await clickByText(driver, 'button', 'Engellenenler');
        await driver.wait(() => shows(driver, '.compose-card[aria-labelledby="blocked-title"]'), TIMEOUT, 'no dialog');
      },
    },
    { name: 'downloads panel', box: '.downloads-panel', open: (driver) => openDownloads(driver) },
    {
      name: 'release notes',
      box: '.document-card',
      open: async (driver) => {
        await goTo(driver, 'Ayarlar');
        await clickByText(driver, 'button', 'Sürüm Notları');
        await driver.wait(() => shows(driver, '.document-card'), TIMEOUT, 'no document');
      },
    },
  ]) {
    test(`${name}: Tab and Shift+Tab go round inside it, and nothing behind it takes focus`, async () => {
      const { driver } = app;
      await open(driver);
      assert.equal((await focused(driver))?.in, box);
      // The dialog's buttons, in the order they show; focus starts on the box itself.
      const stops = await driver.executeScript(
        'return [...document.querySelector(arguments[0]).querySelectorAll("button:enabled")].map((b) => b.textContent.trim())',
        box,
      );
      assert.deepEqual(await tabRound(driver, stops.length + 1), expectedRound(stops, -1, false));
      assert.deepEqual(await tabRound(driver, stops.length + 1, true), expectedRound(stops, 0, true));
      assert.deepEqual(await behindAnswers(driver), { tookFocus: false, inert: true });

      await pressEscape(driver);
      await driver.wait(async () => (await focused(driver))?.in === null, TIMEOUT, 'focus stayed in the closed dialog');
      assert.deepEqual(await behindAnswers(driver), { tookFocus: true, inert: false });
    });
  }

  // A control that is swapped for another took focus with it to the page body; a keyboard user had to start over.
  const pressButton = async (driver, css, text) => {
    const found = await findByText(driver, css, text);
    await driver.executeScript('arguments[0].focus()', found);
    await pressEnter(driver);
  };
  const waitForFocusOn = (driver, text) =>
    driver
      .wait(async () => (await focused(driver))?.text === text, TIMEOUT, `focus is not on ${text}`)
      .catch(async (err) => {
        throw new Error(`${err.message}; it is on ${JSON.stringify(await focused(driver))}`);
      });

  test('notifications: Enter on "Seç" puts focus on "Bitti", and Escape gives it back to "Seç"', async () => {
    const { driver } = app;
    await openNotifications(driver);
    await pressButton(driver, '.notif-toolbar button', 'Seç');
    await waitForFocusOn(driver, 'Bitti');
    await pressEscape(driver);
    await waitForFocusOn(driver, 'Seç');
  });

  test('devices: Escape keeps a changed name; in the unchanged field it cancels the rename and focus goes back to "Yeniden Adlandır"', async () => {
    const { driver } = app;
    await goTo(driver, 'Cihazlar');
    await pressButton(driver, '.device-row button', 'Yeniden Adlandır');
    await driver.wait(async () => (await focused(driver))?.tag === 'input', TIMEOUT, 'the name field took no focus');
    const name = await driver.executeScript('return document.activeElement.value');
    await driver.actions().sendKeys(' yarım').perform();
    await pressEscape(driver);
    await driver.sleep(300);
    assert.equal(await driver.executeScript('return document.activeElement.value'), `${name} yarım`);
    for (let i = 0; i < ' yarım'.length; i++) await driver.actions().sendKeys(Key.BACK_SPACE).perform();
    await pressEscape(driver);
    await waitForFocusOn(driver, 'Yeniden Adlandır');
    assert.equal(await shows(driver, '.device-rename-input'), false);
    assert.equal(await textOf(driver, '.device-row .device-name'), name);
  });
});

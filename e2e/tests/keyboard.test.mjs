// The keyboard in the program's dialogs, with real key presses: a dialog takes
// focus when it opens, Escape closes the topmost one only, and focus goes back
// to the button that opened it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { openDownloads } from '../support/downloads.mjs';
import { openCompose, openMail } from '../support/mail.mjs';
import { clickByText, startSignedIn, typeInto } from '../support/ui.mjs';

const TIMEOUT = 15000;

/** What has focus: its tag, id and own text, and which of the dialogs it lies in. */
const FOCUS = `
  const e = document.activeElement;
  if (!e || e === document.body) return null;
  return {
    tag: e.tagName.toLowerCase(),
    id: e.id,
    text: e.textContent.trim(),
    in: ['.compose-card', '.downloads-panel'].find((s) => e.closest(s)) ?? null,
  };`;
const focused = (driver) => driver.executeScript(FOCUS);

const pressEscape = (driver) => driver.actions().keyDown(Key.ESCAPE).keyUp(Key.ESCAPE).perform();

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
    await driver.executeScript(`[...document.querySelectorAll('.sidebar-nav-item')]
      .find((e) => e.querySelector('.sidebar-nav-label')?.firstChild?.textContent.trim() === 'Güvenlik').click()`);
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

    await pressEscape(driver);
    await waitUntilGone(driver, '#deletePassword', 'the account-deletion form');
    assert.equal(await shows(driver, '.security-danger-card button.button-danger'), true);
  });
});

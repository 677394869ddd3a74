// A page can hand the dialogs any amount of text; the shell shows a bounded
// part of it, so showing one never stalls the program's windows.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { appPid, op, startApp } from '../support/app.mjs';
import { waitForWindow, windowsOf } from '../support/x11.mjs';

const windowName = (id) => execFileSync('xdotool', ['getwindowname', id], { encoding: 'utf8' }).replace(/\n$/, '');
const press = (id, key) => {
  execFileSync('xdotool', ['windowactivate', '--sync', id]);
  execFileSync('xdotool', ['key', '--clearmodifiers', key]);
};

describe('dialog text', () => {
  let app;
  let pid;
  let known;
  before(async () => {
    app = await startApp();
    pid = await appPid(app.home);
    known = windowsOf(pid);
  });
  after(async () => {
    await app?.quit();
  });

  test('a 1 MB alert leaves the bridge answering within a second', async (t) => {
    // Many short lines take the layout longest (64 KB of them: 8 s); two-byte
    // letters make the cut fall between a letter's bytes.
    const elapsed = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      const started = performance.now();
      window.alert('şğü\\n'.repeat(150000));
      window.__VELTO_IPC__.op('app:version').then((v) => done({ v, ms: performance.now() - started }), (e) => done({ e }));`);
    assert.equal(elapsed.v, '4.11.0', JSON.stringify(elapsed));
    assert.ok(elapsed.ms < 1000, `answered after ${elapsed.ms} ms`);
    t.diagnostic(`the bridge answered ${Math.round(elapsed.ms)} ms after a 1 MB alert`);
    const dialog = await waitForWindow(pid, '.', { known });
    assert.equal(windowName(dialog), 'Velto Panel');
    press(dialog, 'Return');
    for (const end = Date.now() + 5000; windowsOf(pid).includes(dialog) && Date.now() < end;)
      await new Promise((resolve) => setTimeout(resolve, 50));
  });

  test('controls and unbreakable runs in a message neither widen the dialog nor draw as boxes', async (t) => {
    // [name, message, the text laid out (when it is short)]
    const cases = [
      // One grapheme cluster, which the layout would not break (4,900 px).
      ['280 emoji joined by zero-width joiners', 'Önce ' + '\u{1F469}\u200D'.repeat(280) + '\u{1F469} sonra'],
      ['plain text', 'Sütun sonu', 'Sütun sonu'],
      ['1,999 tabs', 'Sütun' + '\t'.repeat(1999) + 'sonu'],
      ['vertical tab, form feed, NEL', 'bir\vsatır\fdaha\u0085ve son', 'bir\nsatır\ndaha\nve son'],
      ['line and paragraph separators', 'bir\u2028iki\u2029üç', 'bir\niki\nüç'],
      ['other C0 and C1 controls', 'a\u0001b\u001bc\u007fd\u0080e\u009ff\u0000g', 'a b c d e f g'],
    ];
    for (const [name, message, shown] of cases) {
      await app.driver.executeScript(`window.__VELTO_IPC__.op('dialog:message', { message: arguments[0] });`, message);
      const shownWindow = await waitForWindow(pid, '.', { known });
      try {
        /** @type {any} */ let dialogs;
        await app.driver.wait(async () => (dialogs = (await op(app.driver, 'e2e:dialogs')).value).length === 1, 10000);
        const [dialog] = dialogs;
        t.diagnostic(`${name}: ${dialog.width} × ${dialog.height} px, ${JSON.stringify(dialog.message.slice(0, 60))}`);
        assert.ok(dialog.width <= 600, `${name}: ${dialog.width} px wide`);
        assert.equal(dialog.unknownGlyphs, 0, `${name}: ${dialog.unknownGlyphs} boxes`);
        // eslint-disable-next-line no-control-regex -- the control characters are what must not be left
        assert.doesNotMatch(dialog.message, /[\u0000-\u0009\u000b-\u001f\u007f-\u009f\u2028\u2029]/, name);
        if (shown !== undefined) assert.equal(dialog.message, shown, name);
      } finally {
        // Closed even when a check failed, so that the next test starts without it.
        press(shownWindow, 'Return');
      }
      await app.driver.wait(async () => (await op(app.driver, 'e2e:dialogs')).value.length === 0, 10000);
    }
  });

  test('controls in a title show as spaces, on one line', async () => {
    // [operation, title, the title shown]
    const cases = [
      ['dialog:message', 'Başlık\t\tiki\r\nüç\u0085dört\u2028beş\u001b[31m', 'Başlık  iki üç dört beş [31m'],
      ['dialog:confirm', '\t'.repeat(196) + 'son', ' '.repeat(196) + 'son'],
    ];
    for (const [operation, title, shown] of cases) {
      await app.driver.executeScript(
        `window.__VELTO_IPC__.op(arguments[0], { title: arguments[1], message: 'Başlıklı' });`,
        operation,
        title,
      );
      const dialog = await waitForWindow(pid, '.', { known });
      try {
        assert.equal(windowName(dialog), shown, operation);
        const [described] = (await op(app.driver, 'e2e:dialogs')).value;
        assert.equal(described.title, shown, operation);
      } finally {
        press(dialog, 'Return');
      }
      await app.driver.wait(async () => (await op(app.driver, 'e2e:dialogs')).value.length === 0, 10000);
    }
  });

  test('a yes/no dialog with a 1 MB title and message shows a cut title and still answers', async () => {
    const started = Date.now();
    await app.driver.executeScript(`
      window.__answer = undefined;
      window.__VELTO_IPC__.op('dialog:confirm', { title: 'Başlık '.repeat(150000), message: 'Bu bir deneme '.repeat(75000) })
        .then((value) => { window.__answer = { value }; }, (error) => { window.__answer = { error }; });`);
    const dialog = await waitForWindow(pid, '.', { known });
    assert.ok(Date.now() - started < 3000, `shown after ${Date.now() - started} ms`);
    const title = windowName(dialog);
    assert.ok(title.startsWith('Başlık Başlık'), title.slice(0, 40));
    assert.ok(title.endsWith('…'), title.slice(-20));
    assert.ok(Buffer.byteLength(title) <= 200 + Buffer.byteLength('…'), `${Buffer.byteLength(title)} bytes`);
    press(dialog, 'Escape');
    const answer = await app.driver.wait(() => app.driver.executeScript('return window.__answer'), 5000);
    assert.deepEqual(answer, { value: false });
  });
});

// The message and yes/no dialogs answer the page asynchronously with the
// user's choice.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, beforeEach, describe, test } from 'node:test';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { appPid, op, startApp } from '../support/app.mjs';
import { waitForWindow, windowsOf } from '../support/x11.mjs';

// Waits for a new window of the program (the dialog), checks its title and
// answers it with a key press.
const answerDialog = async (pid, known, title, key) => {
  const dialog = await waitForWindow(pid, '.', { known });
  assert.equal(execFileSync('xdotool', ['getwindowname', dialog], { encoding: 'utf8' }).trim(), title);
  execFileSync('xdotool', ['windowactivate', '--sync', dialog]);
  execFileSync('xdotool', ['key', '--clearmodifiers', key]);
};

const start = (driver, script) =>
  driver.executeScript(`window.__answer = undefined;
    Promise.resolve(${script}).then((v) => { window.__answer = { ok: true, value: v }; },
                                    (e) => { window.__answer = { ok: false, error: e }; });`);

const answer = (driver) => driver.wait(() => driver.executeScript('return window.__answer'), 10000, 'no answer');

describe('dialogs', () => {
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

  for (const { key, expected } of [
    { key: 'Return', expected: true },
    { key: 'Escape', expected: false },
  ]) {
    test(`the yes/no dialog answers ${expected} on ${key}`, async () => {
      await start(
        app.driver,
        `window.__VELTO_IPC__.op('dialog:confirm', { title: 'E2E Onay', message: 'Silinsin mi?' })`,
      );
      await answerDialog(pid, known, 'E2E Onay', key);
      assert.deepEqual(await answer(app.driver), { ok: true, value: expected });
    });
  }

  test("the page's confirm() waits for the dialog and resolves to a boolean", async () => {
    await start(app.driver, `window.confirm('Klasör boşaltılsın mı?')`);
    await answerDialog(pid, known, 'Velto Panel', 'Return');
    assert.deepEqual(await answer(app.driver), { ok: true, value: true });
  });

  // A failed test may leave its dialog open: the next one starts without it,
  // and the windows a dialog left behind (GTK keeps some, hidden) are known.
  beforeEach(async () => {
    if (!app) return;
    for (const window of windowsOf(pid, '.', { visible: true }).filter((w) => !known.includes(w))) {
      execFileSync('xdotool', ['windowactivate', '--sync', window]);
      execFileSync('xdotool', ['key', '--clearmodifiers', 'Escape']);
    }
    await openDialogs(0);
    known = windowsOf(pid);
  });

  // The dialogs the program shows now (e2e:dialogs), once there are `count`.
  const openDialogs = async (count = 1) => {
    /** @type {any} */ let dialogs;
    await app.driver.wait(
      async () => (dialogs = (await op(app.driver, 'e2e:dialogs')).value).length === count,
      10000,
      `waiting for ${count} dialog(s)`,
    );
    return dialogs;
  };
  const dismiss = async (title) => {
    const dialog = await waitForWindow(pid, `^${title}$`, { known, visible: true });
    execFileSync('xdotool', ['windowactivate', '--sync', dialog]);
    execFileSync('xdotool', ['key', '--clearmodifiers', 'Escape']);
  };

  test("every dialog speaks Turkish: its title and its buttons are the program's own", async () => {
    /** @type {Array<[string, string, string[], boolean | null]>} */
    const cases = [
      [
        `window.__VELTO_IPC__.op('dialog:confirm', { message: 'Silinsin mi?' })`,
        'Velto Panel',
        ['Tamam', 'Vazgeç'],
        false,
      ],
      [`window.confirm('Klasör boşaltılsın mı?')`, 'Velto Panel', ['Tamam', 'Vazgeç'], false],
      [`window.__VELTO_IPC__.op('dialog:message', { message: 'Bilgi' })`, 'Velto Panel', ['Tamam'], null],
      [`window.__VELTO_IPC__.op('dialog:open', { multiple: true })`, 'Dosya Seç', ['Aç', 'Vazgeç'], null],
      [`window.__VELTO_IPC__.op('dialog:open', { directory: true })`, 'Klasör Seç', ['Aç', 'Vazgeç'], null],
      [`window.__VELTO_IPC__.op('dialog:save', {})`, 'Kaydet', ['Kaydet', 'Vazgeç'], null],
      [`window.__VELTO_IPC__.op('dialog:save', { title: 'Eki Kaydet' })`, 'Eki Kaydet', ['Kaydet', 'Vazgeç'], null],
    ];
    for (const [script, title, buttons, expected] of cases) {
      await start(app.driver, script);
      const [dialog] = await openDialogs();
      assert.deepEqual([dialog.title, dialog.buttons], [title, buttons], script);
      await dismiss(title);
      assert.deepEqual(await answer(app.driver), { ok: true, value: expected }, script);
      await openDialogs(0);
    }
  });

  // WebKit answers a file input itself while WebDriver drives the page, so the
  // chooser that a page's <input type=file> gets is opened through its test operation.
  test("the chooser of a page's file input is the program's own and hands over the file chosen", async () => {
    const folder = await mkdtemp(join(tmpdir(), 'velto-e2e-pick-'));
    try {
      const file = join(folder, 'resim.png');
      await writeFile(file, 'x');
      for (const [multiple, choose, expected] of /** @type {Array<[boolean, string | null, string[]]>} */ ([
        [false, file, [file]],
        [true, file, [file]],
        [true, null, []],
      ])) {
        await start(app.driver, `window.__VELTO_IPC__.op('e2e:page_file_chooser', { multiple: ${multiple} })`);
        const [dialog] = await openDialogs();
        assert.deepEqual([dialog.title, dialog.buttons], ['Dosya Seç', ['Aç', 'Vazgeç']]);
        if (choose) {
          // As a person does: type the path and press Enter.
          const window = await waitForWindow(pid, '^Dosya Seç$', { known, visible: true });
          execFileSync('xdotool', ['windowactivate', '--sync', window]);
          execFileSync('xdotool', ['type', '--delay', '40', choose]);
          execFileSync('xdotool', ['key', '--clearmodifiers', 'Return']);
        } else {
          await dismiss('Dosya Seç');
        }
        assert.deepEqual(await answer(app.driver), { ok: true, value: expected }, JSON.stringify({ multiple, choose }));
        await openDialogs(0);
      }
    } finally {
      await rm(folder, { recursive: true, force: true });
    }
  });

  test('a long text stays inside the screen: every line break counts and a long word wraps', async () => {
    const cases = [
      ['CR', `'a\\r'.repeat(1999)`],
      ['CR LF', `'a\\r\\n'.repeat(1999)`],
      ['VT', `'a\\v'.repeat(1999)`],
      ['FF', `'a\\f'.repeat(1999)`],
      ['NEL', `'a\\u0085'.repeat(1999)`],
      ['LS', `'a\\u2028'.repeat(1999)`],
      ['PS', `'a\\u2029'.repeat(1999)`],
      ['a 2,000-byte word', `'W'.repeat(2000)`],
    ];
    for (const [what, message] of cases) {
      await start(app.driver, `window.__VELTO_IPC__.op('dialog:confirm', { title: 'E2E Uzun', message: ${message} })`);
      const [dialog] = await openDialogs();
      assert.ok(dialog.width <= 1000 && dialog.height <= 1000, `${what}: ${dialog.width}×${dialog.height} px`);
      await dismiss('E2E Uzun');
      assert.deepEqual(await answer(app.driver), { ok: true, value: false }, what);
      await openDialogs(0);
    }
  });

  test('the message dialog answers once it is dismissed', async () => {
    await start(app.driver, `window.__VELTO_IPC__.op('dialog:message', { title: 'E2E Bilgi', message: 'Tamam' })`);
    await answerDialog(pid, known, 'E2E Bilgi', 'Return');
    assert.deepEqual(await answer(app.driver), { ok: true, value: null });
  });
});

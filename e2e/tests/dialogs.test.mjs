// The message and yes/no dialogs answer the page asynchronously with the
// user's choice.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { appPid, startApp } from '../support/app.mjs';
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

const answer = (driver) =>
  driver.wait(() => driver.executeScript('return window.__answer'), 10000, 'no answer');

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
      await start(app.driver, `window.__VELTO_IPC__.op('dialog:confirm', { title: 'E2E Onay', message: 'Silinsin mi?' })`);
      await answerDialog(pid, known, 'E2E Onay', key);
      assert.deepEqual(await answer(app.driver), { ok: true, value: expected });
    });
  }

  test('the page\'s confirm() waits for the dialog and resolves to a boolean', async () => {
    await start(app.driver, `window.confirm('Klasör boşaltılsın mı?')`);
    await answerDialog(pid, known, 'Velto Panel', 'Return');
    assert.deepEqual(await answer(app.driver), { ok: true, value: true });
  });

  test('the message dialog answers once it is dismissed', async () => {
    await start(app.driver, `window.__VELTO_IPC__.op('dialog:message', { title: 'E2E Bilgi', message: 'Tamam' })`);
    await answerDialog(pid, known, 'E2E Bilgi', 'Return');
    assert.deepEqual(await answer(app.driver), { ok: true, value: null });
  });
});

// The test build answers the file dialogs from a queue the tests fill
// (e2e:answer_dialogs), so the flows behind them run without a person; with
// nothing queued the real dialog opens.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { appPid, op, startApp } from '../support/app.mjs';
import { waitForWindow, windowsOf } from '../support/x11.mjs';

describe('scripted file dialogs', () => {
  let app;
  before(async () => {
    app = await startApp();
  });
  after(async () => {
    await app?.quit();
  });

  const answer = (args) => op(app.driver, 'e2e:answer_dialogs', args);

  test('queued answers are taken in order, each by the next dialog of its kind', async () => {
    const { driver } = app;
    assert.deepEqual(await answer({ save: '/tmp/bir.pdf' }), { ok: true, value: { save: 1, open: 0 } });
    assert.deepEqual(await answer({ save: null, open: ['/tmp/a.txt', '/tmp/b.txt'] }), {
      ok: true,
      value: { save: 2, open: 1 },
    });
    assert.deepEqual(await answer({ open: null }), { ok: true, value: { save: 2, open: 2 } });
    assert.deepEqual(await answer({ open: [] }), { ok: true, value: { save: 2, open: 3 } });
    assert.deepEqual(await answer({ open: ['/tmp/c.txt', '/tmp/d.txt'] }), { ok: true, value: { save: 2, open: 4 } });

    const calls = [
      ['dialog:save', { defaultPath: 'rapor.pdf' }, '/tmp/bir.pdf'],
      ['dialog:open', { multiple: true }, ['/tmp/a.txt', '/tmp/b.txt']],
      ['dialog:save', {}, null],
      ['dialog:open', { multiple: true }, null],
      ['dialog:open', {}, null],
      // Not asked for several: the first path only, as the real dialog answers.
      ['dialog:open', { multiple: false }, '/tmp/c.txt'],
    ];
    for (const [name, args, expected] of calls) {
      assert.deepEqual(await op(driver, name, args), { ok: true, value: expected }, `${name} ${JSON.stringify(args)}`);
    }
    assert.deepEqual(await answer({}), { ok: true, value: { save: 0, open: 0 } });
  });

  test('answers of the wrong shape are refused and queue nothing', async () => {
    for (const [args, error] of [
      [{ save: 7 }, 'e2e:answer_dialogs: save must be a path or null'],
      [{ save: ['/tmp/x'] }, 'e2e:answer_dialogs: save must be a path or null'],
      [{ open: '/tmp/x' }, 'e2e:answer_dialogs: open must be a list of paths or null'],
      [{ open: ['/tmp/x', 3] }, 'e2e:answer_dialogs: open must be a list of paths or null'],
      [{ save: '/tmp/x', open: 'no' }, 'e2e:answer_dialogs: open must be a list of paths or null'],
    ]) {
      const got = await answer(args);
      assert.deepEqual([got.ok, got.error], [false, error], JSON.stringify(args));
    }
    assert.deepEqual(await answer({}), { ok: true, value: { save: 0, open: 0 } });
  });

  test('with nothing queued the real save dialog opens', async () => {
    const { driver } = app;
    const pid = await appPid(app.home);
    const known = windowsOf(pid);
    await driver.executeScript(`window.__answer = undefined;
      window.__VELTO_IPC__.op('dialog:save', { title: 'E2E Kaydet', defaultPath: 'x.bin' })
        .then((v) => { window.__answer = { ok: true, value: v }; }, (e) => { window.__answer = { ok: false, error: e }; });`);
    const dialog = await waitForWindow(pid, '^E2E Kaydet$', { known, visible: true });
    execFileSync('xdotool', ['windowactivate', '--sync', dialog]);
    execFileSync('xdotool', ['key', '--clearmodifiers', 'Escape']);
    assert.deepEqual(await driver.wait(() => driver.executeScript('return window.__answer'), 10000, 'no answer'), {
      ok: true,
      value: null,
    });
  });
});

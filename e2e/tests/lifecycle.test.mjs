// Quitting while the main window may be hidden, and the strip window's
// lifecycle through the shell's handle.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { afterEach, beforeEach, describe, test } from 'node:test';
import { appPid, isRunning, op, startApp } from '../support/app.mjs';
import { waitForWindow } from '../support/x11.mjs';

const gone = async (pid, timeout = 20000) => {
  for (const end = Date.now() + timeout; Date.now() < end;) {
    if (!(await isRunning(pid))) return true;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return false;
};

const childrenOf = async (pid) =>
  (await readFile(`/proc/${pid}/task/${pid}/children`, 'utf8')).trim().split(/\s+/).filter(Boolean).map(Number);

describe('program lifecycle', () => {
  let app;
  beforeEach(async () => {
    app = await startApp();
  });
  afterEach(async () => {
    await app?.quit();
  });

  test('SIGTERM ends the program', async () => {
    const pid = await appPid(app.home);
    assert.equal(await isRunning(pid), true);
    process.kill(pid, 'SIGTERM');
    assert.equal(await gone(pid), true);
  });

  test('a page busy in a long script does not keep its web processes once the program has ended', async () => {
    const pid = await appPid(app.home);
    const children = await childrenOf(pid);
    assert.ok(children.length > 0);
    // Left to itself, a busy web process would not notice its peer has gone
    // until WebKit's own watchdog aborts it ten seconds later.
    // (Once the driver's call has returned: a page already busy would hold it.)
    await app.driver.executeScript('setTimeout(() => { for (;;); }, 300)');
    await new Promise((resolve) => setTimeout(resolve, 1000));
    process.kill(pid, 'SIGTERM');
    assert.equal(await gone(pid), true);
    const left = [];
    for (const child of children) if (!(await gone(child, 3000))) left.push(child);
    assert.deepEqual(left, [], 'web processes still running 3 s after the program ended');
  });

  test('Ctrl+Q quits even with the main window hidden behind another window', async () => {
    const pid = await appPid(app.home);
    assert.equal((await op(app.driver, 'e2e:open_window', { label: 'other' })).ok, true);
    assert.equal((await op(app.driver, 'e2e:request_close', { label: 'main' })).ok, true);
    const window = await waitForWindow(pid, 'other');
    execFileSync('xdotool', ['windowactivate', '--sync', window]);
    execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+q']);
    assert.equal(await gone(pid), true);
  });

  test('the strip window opens once, closes, and its closing is announced', async () => {
    const { driver } = app;
    await driver.executeAsyncScript(`const done = arguments[0];
      window.__destroyed = [];
      window.__VELTO_IPC__.listen('window://destroyed', (p) => window.__destroyed.push(p)).then(() => done());`);
    assert.deepEqual(await op(driver, 'e2e:ribbon', { action: 'open' }), { ok: true, value: null });
    assert.deepEqual(await op(driver, 'e2e:ribbon', { action: 'open' }), { ok: true, value: null });
    assert.deepEqual((await op(driver, 'window:list')).value, [{ label: 'main' }, { label: 'ribbon' }]);

    assert.deepEqual(await op(driver, 'e2e:ribbon', { action: 'close' }), { ok: true, value: null });
    await driver.wait(() => driver.executeScript('return window.__destroyed.length > 0'), 15000);
    assert.deepEqual(await driver.executeScript('return window.__destroyed'), [{ label: 'ribbon' }]);
    // Closing again when there is none is fine; the main window is untouched.
    assert.deepEqual(await op(driver, 'e2e:ribbon', { action: 'close' }), { ok: true, value: null });
    assert.deepEqual((await op(driver, 'window:list')).value, [{ label: 'main' }]);
    assert.deepEqual(await op(driver, 'e2e:window_visible', { label: 'main' }), { ok: true, value: true });
  });

  test('process:restart starts the program anew in place; the old web processes go', async () => {
    const pid = await appPid(app.home);
    const before = await childrenOf(pid);
    assert.ok(before.length > 0);
    op(app.driver, 'process:restart').catch(() => {}); // never answered
    let after = [];
    for (const end = Date.now() + 30000; Date.now() < end;) {
      await new Promise((resolve) => setTimeout(resolve, 200));
      after = await childrenOf(pid);
      if (after.length > 0 && after.every((child) => !before.includes(child))) break;
    }
    assert.equal(await isRunning(pid), true);
    assert.ok(after.length > 0, 'the restarted program has web processes');
    assert.deepEqual(
      after.filter((child) => before.includes(child)),
      [],
      'old processes remain',
    );
  });
});

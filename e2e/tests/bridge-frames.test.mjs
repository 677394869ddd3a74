// The bridge answers only the app's own top-level page: frames inside it,
// whatever their origin, and scripts that post to the channel directly are
// refused.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { op, startApp } from '../support/app.mjs';
import { postRaw } from '../support/bridge.mjs';

const REFUSED = 'calls are refused outside the app';
const VERSION_CALL = JSON.stringify({ kind: 'op', name: 'app:version', args: {} });

describe('bridge callers', () => {
  let app;
  before(async () => {
    app = await startApp();
  });
  after(async () => {
    await app?.quit();
  });

  test('a sandboxed frame (origin "null") is refused', async () => {
    const { driver } = app;
    await driver.executeScript(`
      const frame = document.createElement('iframe');
      frame.id = 'sandboxed';
      frame.setAttribute('sandbox', 'allow-scripts');
      frame.srcdoc = '<p>frame</p>';
      document.body.appendChild(frame);`);
    await driver.switchTo().frame(await driver.findElement(By.id('sandboxed')));
    try {
      assert.equal(await driver.executeScript('return window.origin'), 'null');
      assert.equal(await driver.executeScript('return typeof window.__VELTO_IPC__'), 'undefined');
      assert.deepEqual(await postRaw(driver, VERSION_CALL), { ok: false, error: REFUSED });
      assert.deepEqual(await postRaw(driver, JSON.stringify({ kind: 'invoke', name: 'has_session', args: {} })), {
        ok: false,
        error: REFUSED,
      });
    } finally {
      await driver.switchTo().defaultContent();
    }
  });

  test('a same-origin frame and the top page posting past the page script are refused', async () => {
    const fromFrame = await app.driver.executeAsyncScript(
      `
      const [message, done] = arguments;
      const frame = document.createElement('iframe');
      document.body.appendChild(frame);
      frame.contentWindow.webkit.messageHandlers.velto.postMessage(message)
        .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: error.message }));`,
      VERSION_CALL,
    );
    assert.deepEqual(fromFrame, { ok: false, error: REFUSED });
    // A message with a guessed secret is no better.
    for (const message of [
      VERSION_CALL,
      `{"secret":"${'0'.repeat(64)}",${VERSION_CALL.slice(1)}`,
      `{"secret":"",${VERSION_CALL.slice(1)}`,
    ]) {
      assert.deepEqual(await postRaw(app.driver, message), { ok: false, error: REFUSED }, message);
    }
    // The page's own bridge still answers.
    assert.deepEqual(await op(app.driver, 'app:version'), { ok: true, value: '4.11.0' });
  });
});

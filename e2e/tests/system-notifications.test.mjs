// What the shell hands the desktop's notification service: the page's texts as
// plain text, bounded, so the bus never drops the program's connection.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { appPid, isRunning, op, startApp } from '../support/app.mjs';
import { MAX_MESSAGE_SIZE, startNotificationBus } from '../support/notification-bus.mjs';

const MARKUP = '<b>kalın</b> & <a href="file:///etc/passwd">parola</a><img src="file:///etc/hostname"> <i>ş</i>';
const ESCAPED =
  '&lt;b&gt;kalın&lt;/b&gt; &amp; &lt;a href="file:///etc/passwd"&gt;parola&lt;/a&gt;&lt;img src="file:///etc/hostname"&gt; &lt;i&gt;ş&lt;/i&gt;';
const ELLIPSIS = '…';

// Shows a notice whose texts the page builds itself (a 40 MiB text would not
// pass through WebDriver); answers the operation's outcome.
const notifyBuilt = (driver, titleScript, bodyScript) =>
  driver.executeAsyncScript(`
    const done = arguments[0];
    window.__VELTO_IPC__.op('notification:notify', { title: ${titleScript}, body: ${bodyScript} })
      .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`);

describe('system notifications', () => {
  let bus;
  let app;
  let pid;
  before(async () => {
    bus = await startNotificationBus();
    app = await startApp({ sessionBus: bus.address });
    pid = await appPid(app.home);
  });
  after(async () => {
    await app?.quit();
    await bus?.stop();
  });

  for (const { capabilities, body } of [
    { capabilities: ['body'], body: MARKUP },
    { capabilities: ['body', 'body-markup'], body: ESCAPED },
    { capabilities: ['actions', 'body', 'body-hyperlinks', 'body-images', 'body-markup'], body: ESCAPED },
  ]) {
    test(`a body reaches a service that advertises ${capabilities.join(', ')} as text`, async () => {
      bus.setCapabilities(capabilities);
      const title = `Başlık <u>${capabilities.length}</u> &`;
      assert.deepEqual(await op(app.driver, 'notification:notify', { title, body: MARKUP }), { ok: true, value: null });
      const shown = await bus.waitFor((n) => n.summary === title, 10000, title);
      assert.equal(shown.body, body);
    });
  }

  test('a body larger than the bus takes is cut, and the program and its notices carry on', async (t) => {
    bus.setCapabilities(['body']);
    // Two bytes a letter: 40 MiB of text.
    const letters = 20 * 1024 * 1024;
    assert.ok(letters * 2 > MAX_MESSAGE_SIZE);
    // Building and passing 40 MiB takes a while on a busy machine.
    await app.driver.manage().setTimeouts({ script: 120000 });
    const answer = await notifyBuilt(app.driver, `'Büyük ' + 'Ü'.repeat(1000000)`, `'ş'.repeat(${letters})`);
    await app.driver.manage().setTimeouts({ script: 15000 });
    assert.deepEqual(answer, { ok: true, value: null });
    const shown = await bus.waitFor((n) => n.summary.startsWith('Büyük '), 10000, 'the large notice');
    t.diagnostic(`title ${Buffer.byteLength(shown.summary)} bytes, body ${Buffer.byteLength(shown.body)} bytes`);
    assert.ok(shown.summary.endsWith(ELLIPSIS) && Buffer.byteLength(shown.summary) <= 200 + 3, shown.summary);
    assert.ok(
      /^ş+…$/.test(shown.body) && Buffer.byteLength(shown.body) <= 2000 + 3,
      `${Buffer.byteLength(shown.body)} bytes`,
    );
    assert.equal(await isRunning(pid), true);
    assert.deepEqual(await op(app.driver, 'notification:notify', { title: 'Sonraki', body: 'küçük' }), {
      ok: true,
      value: null,
    });
    await bus.waitFor((n) => n.summary === 'Sonraki', 10000, 'the next notice');
  });
});

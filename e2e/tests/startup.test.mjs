// The program starts, serves its page from its own origin under its policy and
// answers the page's bridge.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import { lstat } from 'node:fs/promises';
import { createConnection } from 'node:net';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { appPid, invoke, op, SERVICE, startApp } from '../support/app.mjs';
import { windowsOf } from '../support/x11.mjs';

/** Sends `message` on the running program's socket and reads what comes back until it closes. */
async function ring(socket, message) {
  const connection = createConnection(socket);
  await once(connection, 'connect');
  const closed = new Promise((resolve) => connection.on('close', resolve));
  connection.on('error', () => {}); // the program may close before it has read all
  connection.end(message);
  let answer = '';
  connection.setEncoding('utf8').on('data', (text) => (answer += text));
  await closed;
  return answer;
}

describe('a started program', () => {
  let app;
  /** Starts the program again as its user would, on the same home: {code, stdout, stderr}. */
  const startSecond = () =>
    new Promise((resolve, reject) => {
      const child = spawn(process.env.VELTO_E2E_APP, [], {
        env: {
          ...process.env,
          HOME: app.home,
          XDG_DATA_HOME: `${app.home}/.local/share`,
          XDG_CACHE_HOME: `${app.home}/.cache`,
        },
      });
      let stdout = '';
      let stderr = '';
      child.stdout.setEncoding('utf8').on('data', (text) => (stdout += text));
      child.stderr.setEncoding('utf8').on('data', (text) => (stderr += text));
      const timer = setTimeout(() => child.kill('SIGKILL'), 15000);
      child.once('error', reject);
      child.once('close', (code) => {
        clearTimeout(timer);
        resolve({ code, stdout, stderr });
      });
    });
  before(async () => {
    app = await startApp();
  });
  after(async () => {
    await app?.quit();
  });

  test('shows the page of its own origin in the main window', async () => {
    const { driver } = app;
    assert.equal(await driver.getCurrentUrl(), 'velto://app/index.html');
    assert.equal(await driver.getTitle(), 'Velto Panel');
    assert.equal(await driver.executeScript('return !!document.getElementById("root")'), true);
    assert.equal(await driver.executeScript('return window.isSecureContext'), true);
    // The style sheet arrives with its type and applies (an untyped one is refused).
    const sheets = await driver.executeScript(
      'return [...document.styleSheets].map((s) => ({ href: s.href, rules: s.cssRules.length }))',
    );
    assert.ok(sheets.length > 0 && sheets.every((s) => s.rules > 0), JSON.stringify(sheets));
    assert.deepEqual((await op(driver, 'window:list')).value, [{ label: 'main' }]);
  });

  test('reads the version through the shell', async () => {
    assert.deepEqual(await op(app.driver, 'app:version'), { ok: true, value: '4.11.0' });
  });

  test('round-trips commands through the real bridge; failures are plain texts', async () => {
    assert.deepEqual(await invoke(app.driver, 'has_session'), { ok: true, value: false });
    assert.deepEqual(await invoke(app.driver, 'nope'), {
      ok: false,
      error: 'Command nope not found',
      isString: true,
    });
  });

  test('refuses built-in operations the pages are not granted', async () => {
    for (const name of ['window:close', 'window:hide', 'window:show', 'process:exit', 'webview:create']) {
      assert.deepEqual(
        await op(app.driver, name),
        { ok: false, error: `Command ${name} not allowed by ACL`, isString: true },
        name,
      );
    }
    // A granted operation the shell does not offer says so.
    assert.deepEqual(await op(app.driver, 'app:name'), {
      ok: false,
      error: 'app:name is not supported',
      isString: true,
    });
  });

  test('opens only addresses within the URL opener scope', async () => {
    for (const url of ['file:///etc/passwd', 'javascript:alert(1)', 'ftp://127.0.0.1/x']) {
      const answer = await op(app.driver, 'opener:open_url', { url });
      assert.equal(answer.ok, false, url);
      assert.match(answer.error, /not allowed to open url/i, url);
    }
  });

  test('the page policy refuses scripts from anywhere else', async () => {
    const outcome = await app.driver.executeAsyncScript(
      `const [src, done] = arguments;
       const violations = [];
       document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
       window.__foreignRan = false;
       const s = document.createElement('script');
       s.src = src;
       s.onload = () => done({ loaded: true, violations, ran: window.__foreignRan });
       s.onerror = () => setTimeout(() => done({ loaded: false, violations, ran: window.__foreignRan }), 50);
       document.head.appendChild(s);`,
      `${SERVICE}/x.js`,
    );
    assert.equal(outcome.loaded, false);
    assert.equal(outcome.ran, false);
    assert.ok(
      outcome.violations.some((d) => d.startsWith('script-src')),
      JSON.stringify(outcome),
    );

    const inline = await app.driver.executeAsyncScript(
      `const done = arguments[0];
       window.__inlineRan = false;
       const s = document.createElement('script');
       s.textContent = 'window.__inlineRan = true';
       document.head.appendChild(s);
       setTimeout(() => done(window.__inlineRan), 50);`,
    );
    assert.equal(inline, false);
  });

  test('stays on its own origin when the page tries to navigate away', async () => {
    await app.driver.executeScript(`location.href = ${JSON.stringify(`${SERVICE}/api/health`)}`);
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await app.driver.getCurrentUrl(), 'velto://app/index.html');
    assert.equal(await app.driver.executeScript('return typeof window.__VELTO_IPC__'), 'object');
  });

  test('the page scripts replace confirm and provide Notification', async () => {
    const shape = await app.driver.executeScript(`return {
      confirmIsNative: window.confirm.toString().includes('[native code]'),
      notification: typeof Notification === 'function',
      permission: Notification.permission,
    }`);
    assert.equal(shape.confirmIsNative, false);
    assert.equal(shape.notification, true);
    // No notification service runs under the test X server.
    assert.equal(shape.permission, 'default');
    assert.deepEqual(await op(app.driver, 'notification:request_permission'), {
      ok: true,
      value: 'denied',
    });
  });

  test('links to new windows are taken over only as the opener rules say', async () => {
    const cases = [
      { href: 'https://example.org/', target: '_blank', keys: {}, taken: true },
      { href: 'mailto:a@example.org', target: '_blank', keys: {}, taken: true },
      { href: 'https://example.org/', target: '', keys: {}, taken: false },
      { href: 'https://example.org/', target: '', keys: { ctrlKey: true }, taken: true },
      { href: 'https://example.org/', target: '', keys: { shiftKey: true }, taken: true },
      { href: 'https://example.org/', target: '_blank', keys: { altKey: true }, taken: false },
      { href: 'https://example.org/', target: '_blank', keys: { metaKey: true }, taken: false },
      { href: 'file:///etc/passwd', target: '_blank', keys: {}, taken: false },
    ];
    for (const c of cases) {
      const taken = await app.driver.executeScript(
        `const [c] = arguments;
         const a = document.createElement('a');
         a.href = c.href;
         if (c.target) a.target = c.target;
         const inner = document.createElement('span');
         a.appendChild(inner);
         document.body.appendChild(a);
         // The page's own handlers stop the navigation itself; only ours may mark the event.
         const guard = (e) => { if (!e.defaultPrevented) { e.preventDefault(); e.__untouched = true; } };
         const ev = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...c.keys });
         window.addEventListener('click', guard, { once: true });
         inner.dispatchEvent(ev);
         a.remove();
         return !ev.__untouched;`,
        c,
      );
      assert.equal(taken, c.taken, JSON.stringify(c));
    }
  });

  test('a second start brings the hidden or minimised main window to the front and exits', async () => {
    const { driver } = app;
    const pid = await appPid(app.home);
    await driver.executeAsyncScript(`const done = arguments[0];
      window.__shown = [];
      window.__VELTO_IPC__.listen('window://visibility', (p) => window.__shown.push(p.shown)).then(() => done());`);
    const lastShown = () => driver.executeScript('return window.__shown.at(-1)');
    const mainWindow = () => windowsOf(pid, '^Velto Panel$', { visible: true })[0];
    /** @type {Array<[string, () => unknown]>} */
    const cases = [
      ['closed to the tray', () => op(driver, 'e2e:request_close', { label: 'main' })],
      ['minimised', () => execFileSync('xdotool', ['windowminimize', '--sync', mainWindow()])],
    ];
    for (const [name, putAway] of cases) {
      await putAway();
      await driver.wait(async () => (await lastShown()) === false, 10000, `${name}: the window stayed shown`);
      const second = await startSecond();
      assert.deepEqual(
        { code: second.code, stdout: second.stdout },
        { code: 0, stdout: '' },
        `${name}: ${second.stderr}`,
      );
      await driver.wait(async () => (await lastShown()) === true, 10000, `${name}: the window did not come back`);
      assert.deepEqual(await op(driver, 'e2e:window_visible', { label: 'main' }), { ok: true, value: true }, name);
      const active = execFileSync('xdotool', ['getactivewindow'], { encoding: 'utf8' }).trim();
      assert.equal(active, mainWindow(), `${name}: the main window is not the active one`);
    }
  });

  test('a ring on the socket that is not a second start changes nothing and holds no start up', async () => {
    const { driver } = app;
    const socket = join(app.home, '.local/share/com.velto.panel/instance.socket');
    assert.equal((await lstat(socket)).isSocket(), true);
    await op(driver, 'e2e:request_close', { label: 'main' });
    // Neither a message that is no startup id nor one longer than any has an answer.
    for (const message of ['x'.repeat(300), 'id\u0001\n', 'yarım']) {
      const answer = await ring(socket, message);
      assert.equal(answer, '', JSON.stringify(message.slice(0, 20)));
    }
    assert.deepEqual(await op(driver, 'e2e:window_visible', { label: 'main' }), { ok: true, value: false });
    // A caller that connects and says nothing does not keep a second start waiting.
    const silent = createConnection(socket);
    await once(silent, 'connect');
    let dropped = false;
    silent.on('close', () => (dropped = true));
    try {
      const second = await startSecond();
      assert.equal(second.code, 0, second.stderr);
      assert.equal(dropped, false, 'the second start was answered only once the silent caller was dropped');
      assert.deepEqual(await op(driver, 'e2e:window_visible', { label: 'main' }), { ok: true, value: true });
    } finally {
      silent.destroy();
    }
  });

  test('the first program still answers', async () => {
    assert.deepEqual(await op(app.driver, 'app:version'), { ok: true, value: '4.11.0' });
  });
});

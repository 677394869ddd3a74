// The program starts, serves its page from its own origin under its policy and
// answers the page's bridge.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { invoke, op, SERVICE, startApp } from '../support/app.mjs';

describe('a started program', () => {
  let app;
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

  test('a second start of the program exits at once and leaves the first alone', () => {
    const second = spawnSync(process.env.VELTO_E2E_APP, [], {
      env: {
        ...process.env,
        HOME: app.home,
        XDG_DATA_HOME: `${app.home}/.local/share`,
        XDG_CACHE_HOME: `${app.home}/.cache`,
      },
      encoding: 'utf8',
      timeout: 10000,
    });
    assert.equal(second.status, 0, second.stderr);
    assert.match(second.stdout, /already running/);
  });

  test('the first program still answers', async () => {
    assert.deepEqual(await op(app.driver, 'app:version'), { ok: true, value: '4.11.0' });
  });
});

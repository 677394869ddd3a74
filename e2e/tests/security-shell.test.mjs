// The shell's walls as a page sees them: frames and windows of other origins
// (data:, blob:, about:blank) get no bridge, the window never leaves the app's
// origin and opens no other window, the policy lets no connection out but the
// service's WebSocket origin, the URL opener keeps to its scope, and what the
// program stores lies in private folders and files.
import assert from 'node:assert/strict';
import { stat } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { invoke, op, SERVICE, startApp } from '../support/app.mjs';
import { DIRECT, resetService } from '../support/service.mjs';
import { signIn, waitForScreen } from '../support/ui.mjs';

const APP_URL = 'velto://app/index.html';
const WS_ORIGIN = SERVICE.replace(/^http/, 'ws');

// A page of another origin that tries the bridge every way it can and reports to its opener or parent.
const PROBE = `<script>
  const report = (what) => { try { (window.opener || window.parent).postMessage({ probe: what }, '*'); } catch (e) {} };
  const ipc = typeof window.__VELTO_IPC__;
  const handler = typeof window.webkit?.messageHandlers?.velto?.postMessage;
  if (handler === 'function') {
    window.webkit.messageHandlers.velto.postMessage(JSON.stringify({ kind: 'op', name: 'app:version', args: {} }))
      .then((v) => report({ ipc, answer: v }), (e) => report({ ipc, refused: String(e?.message ?? e) }));
  } else report({ ipc, handler });
</script>`;

describe('shell security', () => {
  let app;
  before(async () => {
    await resetService();
    app = await startApp();
  });
  after(async () => {
    await app?.quit();
  });

  /** Loads `src` in a frame of the page: what the frame reported and which policy rules fired. */
  const frameOutcome = (src) =>
    app.driver.executeAsyncScript(
      `const [kind, done] = arguments;
       const violations = [];
       const messages = [];
       const onViolation = (e) => violations.push(e.violatedDirective);
       const onMessage = (e) => messages.push(e.data);
       document.addEventListener('securitypolicyviolation', onViolation);
       window.addEventListener('message', onMessage);
       const html = ${JSON.stringify(PROBE)};
       const frame = document.createElement('iframe');
       if (kind === 'data') frame.src = 'data:text/html,' + encodeURIComponent(html);
       else if (kind === 'blob') frame.src = URL.createObjectURL(new Blob([html], { type: 'text/html' }));
       else frame.src = 'about:blank';
       document.body.appendChild(frame);
       setTimeout(() => {
         let blankBridge = null;
         if (kind === 'about') {
           try { blankBridge = typeof frame.contentWindow.__VELTO_IPC__; } catch (e) { blankBridge = 'unreachable'; }
         }
         frame.remove();
         document.removeEventListener('securitypolicyviolation', onViolation);
         window.removeEventListener('message', onMessage);
         done({ violations, messages, blankBridge });
       }, 1000);`,
      src,
    );

  test('frames of data:, blob: and about:blank get no bridge', async () => {
    for (const kind of ['data', 'blob']) {
      const outcome = await frameOutcome(kind);
      assert.deepEqual(outcome.messages, [], `${kind}: ${JSON.stringify(outcome)}`);
      assert.ok(outcome.violations.includes('frame-src'), `${kind}: ${JSON.stringify(outcome)}`);
    }
    // about:blank is the page's own origin and cannot be refused by the policy; the page
    // script is not installed there and the bridge refuses it (bridge-frames.test.mjs).
    const blank = await frameOutcome('about');
    assert.equal(blank.blankBridge, 'undefined', JSON.stringify(blank));
  });

  test('the page opens no window, whatever the address', async () => {
    const { driver } = app;
    const before = await driver.getAllWindowHandles();
    const opened = await driver.executeScript(
      `const html = arguments[0];
       const blob = URL.createObjectURL(new Blob([html], { type: 'text/html' }));
       return ['about:blank', 'data:text/html,' + encodeURIComponent(html), blob, arguments[1], 'velto://app/index.html', '']
         .map((url) => { try { return window.open(url) === null ? 'refused' : 'opened'; } catch (e) { return 'threw'; } });`,
      PROBE,
      `${SERVICE}/api/health`,
    );
    assert.deepEqual(
      opened.filter((o) => o === 'opened'),
      [],
      JSON.stringify(opened),
    );
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.deepEqual(await driver.getAllWindowHandles(), before);
  });

  test('the window stays on the app whatever the page navigates to', async () => {
    const { driver } = app;
    const targets = [
      'about:blank',
      'data:text/html,<p>x</p>',
      'blob',
      'file:///etc/passwd',
      "javascript:window.__navigated='javascript'",
      'https://example.org/',
      `${SERVICE}/api/health`,
      'velto://other/index.html',
      'mailto:a@example.org',
    ];
    for (const target of targets) {
      await driver.executeScript(
        `window.__sameDocument = true;
         let url = arguments[0];
         if (url === 'blob') url = URL.createObjectURL(new Blob(['<p>x</p>'], { type: 'text/html' }));
         setTimeout(() => { location.href = url; }, 0);`,
        target,
      );
      await new Promise((resolve) => setTimeout(resolve, 600));
      const state = await driver.executeScript(
        'return { same: window.__sameDocument === true, ran: window.__navigated ?? null, ipc: typeof window.__VELTO_IPC__, href: location.href }',
      );
      assert.deepEqual(state, { same: true, ran: null, ipc: 'object', href: APP_URL }, target);
      assert.equal(await driver.getCurrentUrl(), APP_URL, target);
    }
    // A form sent elsewhere is a navigation too.
    await driver.executeScript(
      `window.__sameDocument = true;
       const form = document.createElement('form');
       form.action = arguments[0];
       form.method = 'post';
       document.body.appendChild(form);
       form.submit();`,
      `${SERVICE}/api/auth/login`,
    );
    await new Promise((resolve) => setTimeout(resolve, 600));
    assert.equal(await driver.executeScript('return window.__sameDocument === true'), true);
    assert.equal(await driver.getCurrentUrl(), APP_URL);
  });

  // A WebSocket source also admits http: and https: to the same host and port
  // (CSP 3 scheme matching), so the service's HTTP origin is within the policy
  // too; the page still gets nothing from it: the service grants no other origin
  // (CORS) and the page holds no session (the back end keeps the cookies).
  test("the policy lets the page connect only to its own origin and the service's origin", async () => {
    // Up to two seconds for each of the probes below.
    await app.driver.manage().setTimeouts({ script: 30000 });
    const outcome = await app.driver.executeAsyncScript(
      `const [service, wsOrigin, done] = arguments;
       const violations = [];
       document.addEventListener('securitypolicyviolation', (e) => violations.push(e.blockedURI + ' ' + e.violatedDirective));
       // A refused request may also never settle: each gets two seconds.
       const bounded = (p) => Promise.race([p, new Promise((resolve) => setTimeout(() => resolve('no answer'), 2000))]);
       const tried = (p) => bounded(p.then(() => 'connected', () => 'failed'));
       const ws = (url) => new Promise((resolve) => {
         let socket;
         try { socket = new WebSocket(url); } catch (e) { return resolve('threw'); }
         socket.onopen = () => { socket.close(); resolve('connected'); };
         socket.onerror = () => resolve('failed');
       });
       const xhr = (url) => new Promise((resolve) => {
         const r = new XMLHttpRequest();
         r.onload = () => resolve('connected');
         r.onerror = () => resolve('failed');
         try { r.open('GET', url); r.send(); } catch (e) { resolve('threw'); }
       });
       const source = (url) => new Promise((resolve) => {
         let s;
         try { s = new EventSource(url); } catch (e) { return resolve('threw'); }
         s.onopen = () => { s.close(); resolve('connected'); };
         s.onerror = () => { s.close(); resolve('failed'); };
       });
       const port = new URL(service).port;
       (async () => {
         const results = {
           fetchElsewhere: await tried(fetch('https://example.org/')),
           xhrElsewhere: await bounded(xhr('http://127.0.0.1:' + (Number(port) + 1) + '/')),
           eventSourceElsewhere: await bounded(source('https://example.org/events')),
           beaconElsewhere: (() => { try { return navigator.sendBeacon('https://example.org/beacon', 'x'); } catch (e) { return 'threw'; } })(),
           wsOtherPort: await bounded(ws('ws://127.0.0.1:' + (Number(port) + 1) + '/')),
           wsOtherHost: await bounded(ws('ws://localhost:' + port + '/notify/v1/ws')),
           fetchService: await tried(fetch(service + '/api/auth/me')),
           wsService: await bounded(ws(wsOrigin + '/notify/v1/ws')),
           fetchOwn: await tried(fetch('/index.html')),
         };
         setTimeout(() => done({ results, violations }), 300);
       })().catch((e) => done({ results: {}, violations, error: String(e) }));`,
      SERVICE,
      WS_ORIGIN,
    );
    const { results, violations } = outcome;
    const context = JSON.stringify(outcome);
    const port = Number(new URL(SERVICE).port);
    const blocked = violations.filter((v) => v.endsWith('connect-src')).map((v) => v.split(' ')[0]);
    const elsewhere = [
      ['fetchElsewhere', 'https://example.org/'],
      ['xhrElsewhere', `http://127.0.0.1:${port + 1}/`],
      ['eventSourceElsewhere', 'https://example.org/events'],
      ['beaconElsewhere', 'https://example.org/beacon'],
      ['wsOtherPort', `ws://127.0.0.1:${port + 1}/`],
      ['wsOtherHost', `ws://localhost:${port}/notify/v1/ws`],
    ];
    for (const [key, url] of elsewhere) {
      assert.notEqual(results[key], 'connected', `${key}: ${context}`);
      assert.ok(blocked.includes(url), `${url} not refused by connect-src: ${context}`);
    }
    assert.equal(results.fetchService, 'failed', context);
    assert.equal(results.wsService, 'connected', context);
    assert.equal(results.fetchOwn, 'connected', context);
    assert.ok(
      !blocked.some((b) => b.startsWith(WS_ORIGIN) || b.startsWith(SERVICE) || b.startsWith('velto:')),
      context,
    );
  });

  test('the URL opener refuses file:, javascript:, data: and other schemes', async () => {
    const refused = [
      'file:///etc/passwd',
      'FILE:///etc/passwd',
      'javascript:alert(1)',
      'JavaScript:alert(1)',
      'data:text/html,<script>alert(1)</script>',
      'velto://app/index.html',
      'ssh://127.0.0.1',
      'smb://127.0.0.1/share',
      'vbscript:msgbox(1)',
      'x-custom-handler:anything',
      'about:blank',
      ' https://example.org/',
      'https:example.org',
      '',
    ];
    for (const url of refused) {
      const answer = await op(app.driver, 'opener:open_url', { url });
      assert.equal(answer.ok, false, JSON.stringify(url));
      assert.match(answer.error, /not allowed to open url/i, JSON.stringify(url));
    }
  });

  test('the session file, the data folder and the cache folder are private to the user', async () => {
    await signIn(app.driver, { identifier: DIRECT.address, password: DIRECT.password });
    await waitForScreen(app.driver, 'frame');
    assert.deepEqual(await invoke(app.driver, 'has_session'), { ok: true, value: true });
    const dataDir = join(app.home, '.local', 'share', 'com.velto.panel');
    assert.equal((await stat(dataDir)).mode & 0o777, 0o700);
    assert.equal((await stat(join(dataDir, 'session.json'))).mode & 0o777, 0o600);
    // The home had no cache folder: the program made it, with its parent.
    for (const dir of [join(app.home, '.cache'), join(app.home, '.cache', 'com.velto.panel')])
      assert.equal(((await stat(dir)).mode & 0o777).toString(8), '700', dir);
  });
});

// Replies that arrive long after their call, when the page has sent nothing
// in between, reach the page and leave the program running: after an answer
// head that never comes, after a body that trickles past the service limit,
// many in a row, and with quick replies going out while they wait. (A crash
// of the program fails the run through its core file as well.)
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';
import { op, startApp } from '../support/app.mjs';

// The back end gives a service call 20 s.
const SERVICE_LIMIT_MS = 20000;
// WebKit lets go of the script context it hands the bridge after 10 s (11 s
// at most) without messages; these replies come later than that.
const IDLE_GAP_MS = 12000;

describe('late bridge replies', () => {
  let app;
  let slow;
  let origin;
  const open = new Set();
  before(async () => {
    // Reached through the service's redirect: the back end follows it here.
    slow = createServer((req, res) => {
      open.add(res);
      res.on('close', () => open.delete(res));
      const url = new URL(req.url, 'http://slow');
      if (url.pathname === '/silent') return; // no head, ever
      if (url.pathname === '/trickle') {
        res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': '100000' });
        const timer = setInterval(() => res.write(' '), 500);
        res.on('close', () => clearInterval(timer));
        return;
      }
      const ms = Number(url.searchParams.get('ms') ?? 0);
      const timer = setTimeout(() => {
        res.setHeader('Content-Type', 'application/json');
        res.end(JSON.stringify({ waited: ms, n: Number(url.searchParams.get('n')) }));
      }, ms);
      res.on('close', () => clearTimeout(timer));
    });
    await new Promise((resolve) => slow.listen(0, '127.0.0.1', resolve));
    origin = `http://127.0.0.1:${/** @type {import('node:net').AddressInfo} */ (slow.address()).port}`;
    app = await startApp();
  });
  after(async () => {
    await app?.quit();
    for (const res of open) res.destroy();
    await new Promise((resolve) => slow?.close(resolve));
  });

  const via = (path) => `/__test/redirect?to=${encodeURIComponent(origin + path)}`;

  // Runs `calls` ({path, after}: `after` ms from the start) through the page's
  // bridge, each on its own; resolves with every outcome and its time.
  async function callAll(calls, limitMs) {
    await app.driver.manage().setTimeouts({ script: limitMs });
    return app.driver.executeAsyncScript(
      `const [calls, done] = arguments;
      const start = performance.now();
      const one = ({ path, after }) =>
        new Promise((resolve) => setTimeout(resolve, after)).then(() =>
          window.__VELTO_IPC__.invoke('api_get', { path }).then(
            (value) => ({ ok: true, value, at: performance.now() - start }),
            (error) => ({ ok: false, error: String(error), at: performance.now() - start }),
          ),
        );
      Promise.all(calls.map(one)).then(done);`,
      calls,
    );
  }

  async function stillAnswers() {
    assert.deepEqual(await op(app.driver, 'app:version'), { ok: true, value: '4.11.0' });
  }

  test('a reply after a head that never comes, then one after a body that trickles past the limit', async () => {
    const [silent] = await callAll([{ path: via('/silent'), after: 0 }], SERVICE_LIMIT_MS * 3);
    assert.equal(silent.ok, false, JSON.stringify(silent));
    assert.match(silent.error, /NETWORK_ERROR/);
    assert.ok(silent.at >= SERVICE_LIMIT_MS - 1000, `answered after ${silent.at} ms`);

    const [trickle] = await callAll([{ path: via('/trickle'), after: 0 }], SERVICE_LIMIT_MS * 3);
    // The head said 2xx; the body that never finished counts as empty.
    assert.deepEqual({ ok: trickle.ok, value: trickle.value }, { ok: true, value: null }, JSON.stringify(trickle));
    assert.ok(trickle.at >= SERVICE_LIMIT_MS - 1000, `answered after ${trickle.at} ms`);
    await stillAnswers();
  });

  test('replies after long idle gaps, several in a row, then with quick replies going out meanwhile', async () => {
    // One call at a time, each answered after the gap, nothing else between.
    for (let n = 0; n < 3; n++) {
      const [late] = await callAll([{ path: via(`/late?ms=${IDLE_GAP_MS}&n=${n}`), after: 0 }], IDLE_GAP_MS * 4);
      assert.deepEqual({ ok: late.ok, value: late.value }, { ok: true, value: { waited: IDLE_GAP_MS, n } });
    }
    // A late call with quick ones going out while it waits, and one after.
    const calls = [
      { path: via(`/late?ms=${IDLE_GAP_MS}&n=10`), after: 0 },
      ...[0, 1, 2, 3].map((n) => ({ path: via(`/late?ms=0&n=${20 + n}`), after: 1000 + n * 3000 })),
      { path: via(`/late?ms=0&n=30`), after: IDLE_GAP_MS + 500 },
    ];
    const outcomes = await callAll(calls, IDLE_GAP_MS * 4);
    assert.deepEqual(
      outcomes.map(({ ok, value }) => ({ ok, n: value?.n })),
      [10, 20, 21, 22, 23, 30].map((n) => ({ ok: true, n })),
    );
    await stillAnswers();
  });
});

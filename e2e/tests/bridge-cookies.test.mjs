// Session cookies come only from the service's own answers: a redirect that
// ends at another origin is still followed, but what that origin sets is not
// taken in.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { invoke, startApp } from '../support/app.mjs';

describe('cookies after a redirect', () => {
  let app;
  let elsewhere;
  let origin;
  const seen = [];
  before(async () => {
    elsewhere = createServer((req, res) => {
      seen.push({ url: req.url, cookie: req.headers.cookie ?? null });
      res.setHeader('Set-Cookie', ['velto_session=elsewhere; Path=/; HttpOnly', 'velto_device=elsewhere; Path=/']);
      res.setHeader('Content-Type', 'application/json');
      res.end('{"from":"elsewhere"}');
    });
    await new Promise((resolve) => elsewhere.listen(0, '127.0.0.1', resolve));
    origin = `http://127.0.0.1:${/** @type {import('node:net').AddressInfo} */ (elsewhere.address()).port}`;
    app = await startApp();
  });
  after(async () => {
    await app?.quit();
    await new Promise((resolve) => elsewhere?.close(resolve));
  });

  test('cookies set by another origin at the end of a redirect leave the session alone', async () => {
    const path = `/__test/redirect?to=${encodeURIComponent(`${origin}/landing`)}`;
    assert.deepEqual(await invoke(app.driver, 'api_get', { path }), { ok: true, value: { from: 'elsewhere' } });
    assert.deepEqual(seen, [{ url: '/landing', cookie: null }]);
    assert.deepEqual(await invoke(app.driver, 'has_session'), { ok: true, value: false });
    assert.equal(existsSync(join(app.home, '.local/share/com.velto.panel/session.json')), false);
  });
});

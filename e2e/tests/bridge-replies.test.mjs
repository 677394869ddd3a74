// Replies reach the page exactly as the back end wrote them: every object with
// its keys in the order they were written, at every level, call after call.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { SERVICE, op, startApp } from '../support/app.mjs';
import { sortedCompact } from '../support/bridge.mjs';

describe('bridge replies', () => {
  let app;
  before(async () => {
    app = await startApp();
  });
  after(async () => {
    await app?.quit();
  });

  test('a service answer with unsorted keys arrives sorted, the same in 50 calls', async () => {
    const answer = await (await fetch(`${SERVICE}/api/__test/shuffled`)).text();
    const expected = sortedCompact(JSON.parse(answer));
    assert.notEqual(JSON.stringify(JSON.parse(answer)), expected, 'the fixture is not sorted');

    const texts = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      (async () => {
        const texts = [];
        for (let i = 0; i < 50; i++)
          texts.push(JSON.stringify(await window.__VELTO_IPC__.invoke('api_get', { path: '/__test/shuffled' })));
        return texts;
      })().then(done, (error) => done(String(error)));`);
    assert.ok(Array.isArray(texts), texts);
    const differing = texts.filter((text) => text !== expected);
    assert.equal(differing.length, 0, `${differing.length} of 50 replies differ, e.g. ${differing[0]}`);
  });

  test('a record keeps its declared key order', async () => {
    const reply = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      window.__VELTO_IPC__.op('e2e:ordered_record').then((value) => done(JSON.stringify(value)), (error) => done(error));`);
    assert.equal(
      reply,
      '{"id":"r1","status":"DOWNLOADING","total_bytes":null,"detail":{"zulu":1,"alpha":[{"yankee":true,"bravo":"b"}]},"error":null}',
    );
  });

  test('scalar replies and failure texts are unchanged', async () => {
    assert.deepEqual(await op(app.driver, 'app:version'), { ok: true, value: '4.11.0' });
    assert.deepEqual(await op(app.driver, 'no:such_operation'), {
      ok: false,
      error: 'Command no:such_operation not allowed by ACL',
      isString: true,
    });
  });
});

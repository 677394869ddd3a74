// Whatever a page posts to the bridge channel, the program answers with a
// failure text and keeps running: malformed messages, and arguments nested
// too deep to copy or write out.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';
import { invoke, op, startApp } from '../support/app.mjs';
import { postRaw } from '../support/bridge.mjs';

const DEPTH_FAILURE = 'call arguments are nested deeper than 128 levels';

describe('bridge envelope', () => {
  let app;
  before(async () => {
    app = await startApp();
  });
  afterEach(async () => {
    assert.deepEqual(await op(app.driver, 'app:version'), { ok: true, value: '4.11.0' }, 'still answering');
  });
  after(async () => {
    await app?.quit();
  });

  test('malformed messages fail with "malformed call"', async () => {
    const messages = [
      '{"kind":1,"name":"app:version"}',
      '{"kind":null,"name":"app:version"}',
      '{"kind":["op"],"name":"app:version"}',
      '{"kind":{"op":true},"name":"app:version"}',
      '{"kind":true,"name":"app:version"}',
      '{"kind":"other","name":"app:version"}',
      '{"name":"app:version"}',
      '{"kind":"op","name":5}',
      '{"kind":"op","name":null}',
      '{"kind":"invoke"}',
      '{"kind":"op","name":"app:version","secret":7}',
      'null',
      '[]',
      '["op","app:version"]',
      '5',
      '"op"',
      '{',
      '',
      '{"kind":"op","name":"app:version"} trailing',
      42,
      null,
      { kind: 'op', name: 'app:version', args: {} },
    ];
    for (const message of messages) {
      assert.deepEqual(
        await postRaw(app.driver, message),
        { ok: false, error: 'malformed call' },
        JSON.stringify(message),
      );
    }
  });

  test('arguments nested deeper than 128 levels are refused before anything copies them', async () => {
    // Arguments nested `depth` levels: the argument object itself is level 1.
    const nest = 'const nest = (depth) => { let v = {}; for (let i = 1; i < depth; i++) v = { v }; return v; };';
    const call = (kind, name, depth) =>
      app.driver.executeAsyncScript(
        `${nest} const [kind, name, depth, done] = arguments;
         window.__VELTO_IPC__[kind](name, nest(depth)).then((value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
        kind,
        name,
        depth,
      );
    assert.deepEqual(await call('invoke', 'has_session', 128), { ok: true, value: false });
    assert.deepEqual(await call('invoke', 'has_session', 129), { ok: false, error: DEPTH_FAILURE });
    assert.deepEqual(await call('op', 'dialog:message', 129), { ok: false, error: DEPTH_FAILURE });

    // Far deeper than the page's own JSON writer goes: straight to the channel.
    const deep = (n) => '['.repeat(n) + ']'.repeat(n);
    for (const message of [
      `{"kind":"invoke","name":"api_post","args":{"path":"/x","body":${deep(100000)}}}`,
      `{"kind":"op","name":"app:version","args":${deep(100000)}}`,
      `{"kind":"op","name":"app:version","args":{"a":${deep(100000)}`, // cut short as well
    ]) {
      assert.deepEqual(await postRaw(app.driver, message), { ok: false, error: DEPTH_FAILURE });
    }
  });

  test('an operation that throws fails with its text instead of ending the program', async () => {
    assert.deepEqual(await op(app.driver, 'e2e:throw'), {
      ok: false,
      error: 'e2e:throw failed: thrown on purpose',
      isString: true,
    });
  });

  test('arguments that are not an object read as an object without keys', async () => {
    assert.deepEqual(await invoke(app.driver, 'api_get', [1]), {
      ok: false,
      error: 'invalid args `path` for command `api_get`: command api_get missing required key path',
      isString: true,
    });
    assert.deepEqual(await invoke(app.driver, 'has_session', 'text'), { ok: true, value: false });
  });
});

// kill -9 while the program rewrites session.json: the page signs in and out
// through the bridge as fast as the service answers (each answer's cookies are
// written to the file, remember-me being on), and the program is killed at a
// random moment. After every kill the file holds one whole record, signed in
// or signed out, and the program starts again on it with the session it says.
import assert from 'node:assert/strict';
import { readFile, readdir, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { appPid, invoke, isRunning, startApp } from '../support/app.mjs';
import { DIRECT, resetService } from '../support/service.mjs';
import { makeHome } from '../support/ui.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// The written form: session first, each value a string or null, nothing else.
const RECORD = /^\{"session":(null|"[^"\\]*"),"device":(null|"[^"\\]*")\}$/;

/** The program's data folder in `home` (XDG_DATA_HOME/<identifier>). */
async function dataDir(home) {
  const share = join(home, '.local', 'share');
  const names = await readdir(share).catch(() => []);
  return names.length === 1 ? join(share, names[0]) : null;
}

describe('session.json under kill -9', () => {
  let home;
  let app;

  before(async () => {
    await resetService();
    home = await makeHome();
  });
  after(async () => {
    await app?.quit();
    await rm(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  });

  test('every kill leaves the old or the new record whole, and the program starts on it', async () => {
    const deadline = Date.now() + 45000;
    const seen = { signedIn: 0, signedOut: 0 };
    let kills = 0;
    app = await startApp({ home });
    while (Date.now() < deadline && kills < 10) {
      // Sign-in/out cycles from the page, without waiting for them.
      await app.driver.executeScript(
        `const [address, password] = arguments;
        const state = (window.__cycle = { writes: 0 });
        (async () => {
          const ipc = window.__VELTO_IPC__;
          for (;;) {
            await ipc.invoke('api_post', { path: '/auth/login', body: { eveltoAddress: address, password, clientName: 'e2e' } });
            state.writes++;
            await ipc.invoke('api_post', { path: '/auth/logout', body: null });
            state.writes++;
          }
        })();`,
        DIRECT.address,
        DIRECT.password,
      );
      await app.driver.wait(() => app.driver.executeScript('return window.__cycle.writes >= 2'), 10000, 'no cycles');
      await sleep(Math.floor(Math.random() * 300));
      const pid = await appPid(home);
      process.kill(pid, 'SIGKILL');
      for (const end = Date.now() + 5000; (await isRunning(pid)) && Date.now() < end;) await sleep(20);
      kills++;
      await app.driver.quit().catch(() => {}); // its program is gone

      const dir = await dataDir(home);
      const text = await readFile(join(dir, 'session.json'), 'utf8');
      const record = RECORD.exec(text);
      assert.ok(record, `after kill ${kills} session.json holds ${JSON.stringify(text)}`);
      const signedIn = record[1] !== 'null';
      seen[signedIn ? 'signedIn' : 'signedOut']++;

      app = await startApp({ home });
      // A signed-out record never starts signed in. A signed-in one may have
      // been ended on the service already (the kill fell between the sign-out
      // reaching the service and its record), and the start's check then
      // signs out: either answer is sound.
      const started = await invoke(app.driver, 'has_session');
      assert.equal(started.ok, true, `start after kill ${kills}`);
      if (!signedIn) assert.equal(started.value, false, `start after kill ${kills}`);
    }
    const strays = (await readdir(await dataDir(home))).filter((n) => n !== 'session.json');
    console.log(
      `${kills} kills: ${seen.signedIn} left signed in, ${seen.signedOut} signed out; ${strays.length} temporary files left`,
    );
    assert.ok(kills >= 3, `only ${kills} kills in the time`);
  });
});

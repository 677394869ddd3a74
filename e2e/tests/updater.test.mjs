// The shell's updater operations against the development service: only a
// package signed with the trusted key replaces the program's file, anything
// else leaves it byte-identical, and a restart then runs the new file. The
// program runs from a writable copy in its home folder.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync } from 'node:fs';
import { copyFile, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { SERVICE, startApp } from '../support/app.mjs';

// The test build trusts the key pair made in its build folder.
const SIGNING_KEY = join(dirname(process.env.VELTO_E2E_APP), '../../update-test-key/update.key');

async function serve(body) {
  const res = await fetch(SERVICE + '/__test/update', {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ signingKey: SIGNING_KEY, ...body }),
  });
  assert.equal(res.status, 200, await res.text());
}

// One check and, when it offers something, one download-and-install, with the
// download events the calling page heard.
const CHECK_AND_INSTALL = `const done = arguments[arguments.length - 1];
  const ipc = window.__VELTO_IPC__;
  const events = [];
  (async () => {
    const unlisten = await ipc.listen('updater://download', (payload) => events.push(payload));
    const out = { events };
    try {
      out.offer = await ipc.op('updater:check', { timeout: 30000 });
      if (out.offer) out.installed = await ipc.op('updater:download_and_install');
    } catch (e) {
      out.error = String(e);
    }
    unlisten();
    done(out);
  })();`;

describe('updater', () => {
  let home, exe, app, pkg;
  const digest = async () => createHash('sha256').update(await readFile(exe)).digest('hex');

  before(async () => {
    home = await mkdtemp(join(tmpdir(), 'velto-e2e-update-'));
    exe = join(home, 'velto-panel-e2e');
    await copyFile(process.env.VELTO_E2E_APP, exe);
    // The "new version": a program that notes it ran.
    pkg = join(home, 'package.sh');
    await writeFile(pkg, '#!/bin/sh\necho "$0" > "$HOME/new-version-ran"\n');
    app = await startApp({ home });
    await app.driver.manage().setTimeouts({ script: 60000 });
  });
  after(async () => {
    await serve({ mode: 'none' }).catch(() => {});
    await app?.quit();
    await rm(home, { recursive: true, force: true });
  });

  it('offers nothing for no update or an older version', async () => {
    for (const mode of ['none', 'older']) {
      await serve({ mode });
      const out = await app.driver.executeAsyncScript(CHECK_AND_INSTALL);
      assert.deepEqual(out, { events: [], offer: null }, mode);
    }
  });

  it('leaves the program byte-identical for a bad, foreign, truncated or endless package', async () => {
    const before = await digest();
    for (const [mode, error] of [
      ['bad-signature', "the package's signature does not verify"],
      ['other-key', 'the package is signed with another key'],
      ['truncated', 'the update package could not be downloaded: '],
      ['endless', 'the update package is larger than 268435456 bytes'],
    ]) {
      await serve({ mode, packagePath: pkg });
      const out = await app.driver.executeAsyncScript(CHECK_AND_INSTALL);
      assert.equal(out.offer?.version, '4.12.0', mode);
      assert.ok(out.error?.startsWith(error), `${mode}: ${out.error}`);
      assert.equal(await digest(), before, mode);
    }
  });

  it('installs a verified package in place and a restart runs it', async () => {
    await serve({ mode: 'newer', version: '4.12.0', packagePath: pkg });
    const out = await app.driver.executeAsyncScript(CHECK_AND_INSTALL);
    assert.equal(out.error, undefined);
    assert.deepEqual(out.offer, {
      currentVersion: '4.11.0',
      notes: 'Velto Panel 4.12.0 sürümündeki yenilikler.',
      pub_date: '2026-12-01T09:00:00Z',
      version: '4.12.0',
    });
    assert.equal(out.installed, null);
    const size = (await readFile(pkg)).length;
    assert.deepEqual(out.events, [
      { event: 'Started', data: { contentLength: size } },
      { event: 'Progress', data: { chunkLength: size } },
      { event: 'Finished' },
    ]);
    assert.equal(await readFile(exe, 'utf8'), await readFile(pkg, 'utf8'));

    await app.driver.executeScript(`window.__VELTO_IPC__.op('process:restart')`).catch(() => {});
    const marker = join(home, 'new-version-ran');
    for (const end = Date.now() + 10000; !existsSync(marker) && Date.now() < end; )
      await new Promise((resolve) => setTimeout(resolve, 100));
    assert.equal((await readFile(marker, 'utf8')).trim(), exe);
  });
});

// The shell's updater operations against the development service: only a
// package signed with the trusted key as a newer release of this program for
// this platform replaces the program's file, anything else leaves it
// byte-identical and is refused with a Turkish text that the settings view
// shows, and a restart then runs the new file. The program runs from a
// writable copy in its home folder.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync } from 'node:fs';
import { copyFile, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { machine, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { SERVICE, startApp } from '../support/app.mjs';
import { DIRECT, resetService } from '../support/service.mjs';
import { clickByText, signIn, waitForScreen, waitForText } from '../support/ui.mjs';

// This system as a trusted comment names it, and another one.
const PLATFORM = `linux-${machine()}`;
const OTHER_PLATFORM = machine() === 'aarch64' ? 'linux-x86_64' : 'linux-aarch64';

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

const ABANDONED = ['.velto-panel-e2e.update-a1B2c3', '.velto-panel-e2e.update-ZZZZZZ'];
const LOOKALIKES = ['.velto-panel-e2e.update-a1B2c', 'velto-panel-e2e.update-a1B2c3', '.velto-panel.update-a1B2c3'];

describe('updater', () => {
  let home, exe, app, pkg;
  const digest = async () =>
    createHash('sha256')
      .update(await readFile(exe))
      .digest('hex');

  before(async () => {
    home = await mkdtemp(join(tmpdir(), 'velto-e2e-update-'));
    exe = join(home, 'velto-panel-e2e');
    await copyFile(process.env.VELTO_E2E_APP, exe);
    // The "new version": a program that notes it ran.
    pkg = join(home, 'package.sh');
    await writeFile(pkg, '#!/bin/sh\necho "$0" > "$HOME/new-version-ran"\n');
    // What a download that the program's end cut short left beside it, and
    // files of names that only resemble it.
    for (const name of [...ABANDONED, ...LOOKALIKES]) await writeFile(join(home, name), 'half of the new');
    app = await startApp({ home });
    await app.driver.manage().setTimeouts({ script: 60000 });
  });
  after(async () => {
    await serve({ mode: 'none' }).catch(() => {});
    await app?.quit();
    await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });

  it("removes at start the files that downloads cut short by the program's end left beside it", async () => {
    const names = await readdir(home);
    for (const name of ABANDONED) assert.ok(!names.includes(name), `${name} is still there`);
    for (const name of LOOKALIKES) assert.ok(names.includes(name), `${name} was removed`);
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
      ['bad-signature', 'imzanın güvenilir açıklaması doğrulanamadı'],
      ['other-key', 'paket başka bir anahtarla imzalanmış'],
      ['truncated', 'paket indirilemedi: '],
      ['endless', 'paket 268435456 bayttan büyük'],
    ]) {
      await serve({ mode, packagePath: pkg });
      const out = await app.driver.executeAsyncScript(CHECK_AND_INSTALL);
      assert.equal(out.offer?.version, '4.12.0', mode);
      assert.ok(out.error?.startsWith(error), `${mode}: ${out.error}`);
      assert.equal(await digest(), before, mode);
    }
  });

  it('refuses a validly signed package that is not a newer release of this program for this platform', async () => {
    const before = await digest();
    for (const [version, trustedComment, error] of [
      ['9.9.9', `velto-panel 4.10.9 ${PLATFORM}`, 'paket 4.10.9 sürümü olarak imzalanmış, ama 9.9.9 olarak sunuldu'],
      [
        '5.0.0',
        'some-other-tool 1.0 linux-aarch64',
        'paket bu program için değil: imzası "some-other-tool 1.0 linux-aarch64" diyor',
      ],
      [
        '5.0.0',
        `velto-panel 5.0.0 ${OTHER_PLATFORM}`,
        `paket bu sistem için değil: ${OTHER_PLATFORM} için imzalanmış, bu sistem ${PLATFORM}`,
      ],
      ['4.12.0', 'velto-panel 4.12.0', 'paketin imzalı açıklaması bir sürüm bildirmiyor: "velto-panel 4.12.0"'],
    ]) {
      await serve({ mode: 'newer', version, trustedComment, packagePath: pkg });
      const out = await app.driver.executeAsyncScript(CHECK_AND_INSTALL);
      assert.equal(out.offer?.version, version, trustedComment);
      assert.equal(out.error, error, trustedComment);
      assert.deepEqual(out.events, [], trustedComment); // refused before any download
      assert.equal(await digest(), before, trustedComment);
    }
  });

  it('shows a refusal in Turkish in the settings view, from the schedule and from the button', async () => {
    const before = await digest();
    const status = `[...document.querySelectorAll('section.card')]
      .find((c) => c.querySelector('.section-title')?.textContent === 'Güncellemeler')?.querySelector('.empty-state, .error-text')`;
    const statusText = () => app.driver.executeScript(`return ${status}?.textContent ?? null`);
    const waitForStatus = async (expected) => {
      let last;
      await app.driver
        .wait(async () => (last = await statusText()) === expected, 60000)
        .catch((err) => {
          throw new Error(
            `expected the update status ${JSON.stringify(expected)}, got ${JSON.stringify(last)}: ${err.message}`,
          );
        });
    };

    // The frame's schedule checks 10 s after it appears.
    await serve({
      mode: 'newer',
      version: '9.9.9',
      trustedComment: `velto-panel 4.10.9 ${PLATFORM}`,
      packagePath: pkg,
    });
    await resetService();
    await signIn(app.driver, { identifier: DIRECT.address, password: DIRECT.password });
    await waitForScreen(app.driver, 'frame');
    await app.driver.executeScript(`[...document.querySelectorAll('.sidebar-nav-item')]
      .find((e) => e.querySelector('.sidebar-nav-label')?.firstChild?.textContent.trim() === 'Ayarlar').click()`);
    await waitForText(app.driver, '.content-inner .view-toolbar h2', 'Ayarlar');
    await waitForStatus('Güncelleme kurulamadı: paket 4.10.9 sürümü olarak imzalanmış, ama 9.9.9 olarak sunuldu');

    // After a failure the schedule waits half an hour: the button asks now.
    await serve({
      mode: 'newer',
      version: '5.0.0',
      trustedComment: 'some-other-tool 1.0 linux-aarch64',
      packagePath: pkg,
    });
    await clickByText(app.driver, 'button', 'Güncellemeleri denetle');
    await waitForStatus(
      'Güncelleme kurulamadı: paket bu program için değil: imzası "some-other-tool 1.0 linux-aarch64" diyor',
    );
    assert.equal(await digest(), before);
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

    // The page restarts through restart_app, after an update too.
    await app.driver.executeScript(`window.__VELTO_IPC__.invoke('restart_app')`).catch(() => {});
    const marker = join(home, 'new-version-ran');
    for (const end = Date.now() + 10000; !existsSync(marker) && Date.now() < end;)
      await new Promise((resolve) => setTimeout(resolve, 100));
    assert.equal((await readFile(marker, 'utf8')).trim(), exe);
  });
});

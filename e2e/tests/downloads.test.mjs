// Downloads end to end: the real program fetches generated bodies from the
// development service into a temporary folder (the save dialog answered by the
// test build), the downloads panel follows them, and the end of each is
// announced on a recording notification service.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import { startApp } from '../support/app.mjs';
import {
  generatedPath,
  openDownloads,
  panelState,
  patternBytes,
  pressRowButton,
  rowOf,
  sidebarDownloadsCount,
  startDownload,
} from '../support/downloads.mjs';
import { startNotificationBus } from '../support/notification-bus.mjs';
import { sleep, waitForValue } from '../support/notify.mjs';
import { DIRECT, resetService } from '../support/service.mjs';
import { signIn, waitForScreen } from '../support/ui.mjs';

const MiB = 1024 * 1024;
// A slow body: 32 KiB every 40 ms, about 5 s for 4 MiB, so a test can act while it runs.
const SLOW = { chunk: '32768', every: '40' };

// Records what the page reports as failed from now on.
const WATCH_ERRORS = `
  window.__e2eErrors = [];
  addEventListener('error', (e) => window.__e2eErrors.push(String(e.message)));
  addEventListener('unhandledrejection', (e) => window.__e2eErrors.push(String(e.reason)));`;

const fileSize = async (path) => (await stat(path)).size;

async function waitForRow(driver, filename, accept, what, timeout = 15000) {
  return (
    await waitForValue(
      () => rowOf(driver, filename),
      (row) => row !== undefined && accept(row),
      { timeout, step: 25, what },
    )
  ).value;
}

let bus;
before(async () => {
  bus = await startNotificationBus();
});
after(() => bus?.stop());

describe('downloads', () => {
  let app;
  let folder;
  beforeEach(async () => {
    app = undefined;
    await resetService();
    bus.received.length = 0;
    folder = await mkdtemp(join(tmpdir(), 'velto-e2e-downloads-'));
    app = await startApp({ sessionBus: bus.address });
    await signIn(app.driver, { identifier: DIRECT.address, password: DIRECT.password });
    await waitForScreen(app.driver, 'frame');
    await app.driver.executeScript(WATCH_ERRORS);
    await openDownloads(app.driver);
  });
  afterEach(async () => {
    if (app) assert.deepEqual(await app.driver.executeScript('return window.__e2eErrors'), [], 'errors in the page');
    await app?.quit();
    await rm(folder, { recursive: true, force: true });
  });

  test("a download of a few megabytes completes with the service's bytes and is announced", async () => {
    const { driver } = app;
    assert.deepEqual(await panelState(driver), { empty: 'Henüz bir indirme yok.', rows: [] });

    const bytes = 4 * MiB + 1234;
    const savePath = join(folder, 'rapor.bin');
    const started = await startDownload(driver, { urlPath: generatedPath(bytes), savePath, filename: 'rapor.bin' });
    assert.equal(started.ok, true, started.error);
    assert.match(started.value.id, /^dl_[1-9]\d*$/);
    assert.equal(
      started.text,
      JSON.stringify({
        id: started.value.id,
        filename: 'rapor.bin',
        save_path: savePath,
        total_bytes: null,
        downloaded_bytes: 0,
        status: 'DOWNLOADING',
        error: null,
      }),
    );

    const row = await waitForRow(driver, 'rapor.bin', (r) => r.badge === 'Tamamlandı', 'the completed row');
    assert.deepEqual(row, {
      filename: 'rapor.bin',
      badge: 'Tamamlandı',
      badgeClass: 'success',
      meta: '4.0 MB / 4.0 MB',
      bar: null,
      buttons: ['Kaldır'],
    });
    assert.ok((await readFile(savePath)).equals(patternBytes(bytes)), "the file holds the service's bytes");
    assert.equal(await sidebarDownloadsCount(driver), null, 'nothing running or paused');

    const shown = await bus.waitFor((n) => n.summary === 'İndirme tamamlandı', 3000, 'the completion notice');
    assert.equal(shown.body, 'rapor.bin');

    // "Kaldır" on a completed download forgets it and keeps the file.
    await pressRowButton(driver, 'rapor.bin', 'Kaldır');
    await waitForValue(
      () => panelState(driver),
      (p) => p.rows.length === 0,
      { what: 'the emptied panel' },
    );
    assert.equal(await fileSize(savePath), bytes);
    assert.deepEqual(
      await driver.executeAsyncScript(
        'const done = arguments[0]; window.__VELTO_IPC__.invoke("download_list", {}).then(done, done)',
      ),
      [],
    );
  });

  test('a refused download fails with the status and leaves an existing file alone', async () => {
    const { driver } = app;
    const savePath = join(folder, 'a.pdf');
    await writeFile(savePath, 'önceki içerik');
    const started = await startDownload(driver, {
      urlPath: generatedPath(10, { status: '404' }),
      savePath,
      filename: 'a.pdf',
    });
    assert.equal(started.ok, true, started.error);

    const row = await waitForRow(driver, 'a.pdf', (r) => r.badge === 'Başarısız', 'the failed row');
    assert.deepEqual(row, {
      filename: 'a.pdf',
      badge: 'Başarısız',
      badgeClass: 'danger',
      meta: '0 B · HTTP 404 Not Found',
      bar: null,
      buttons: ['Devam Ettir', 'Kaldır'],
    });
    assert.equal(await readFile(savePath, 'utf8'), 'önceki içerik');
    const shown = await bus.waitFor((n) => n.summary === 'İndirme başarısız', 3000, 'the failure notice');
    assert.equal(shown.body, 'a.pdf: HTTP 404 Not Found');
  });

  test('"Durdur" stops the transfer; "Devam Ettir" starts it again and completes with the right bytes', async () => {
    const { driver } = app;
    const bytes = 4 * MiB;
    const savePath = join(folder, 'yavaş.bin');
    const started = await startDownload(driver, {
      urlPath: generatedPath(bytes, SLOW),
      savePath,
      filename: 'yavaş.bin',
    });
    assert.equal(started.ok, true, started.error);

    // Running: a bar with a width, the downloaded size of the total, and the count on the sidebar.
    const running = await waitForRow(
      driver,
      'yavaş.bin',
      (r) => r.badge === 'İndiriliyor' && !r.meta.startsWith('0 B'),
      'progress on the row',
    );
    assert.deepEqual([running.badgeClass, running.buttons], ['muted', ['Durdur', 'Kaldır']]);
    assert.match(running.bar, /^\d+(\.\d+)?%$/);
    assert.match(running.meta, / \/ 4\.0 MB$/);
    assert.equal(await sidebarDownloadsCount(driver), '1');

    await pressRowButton(driver, 'yavaş.bin', 'Durdur');
    const paused = await waitForRow(driver, 'yavaş.bin', (r) => r.badge === 'Duraklatıldı', 'the paused row');
    assert.deepEqual(paused.buttons, ['Devam Ettir', 'Kaldır']);
    assert.equal(await sidebarDownloadsCount(driver), '1', 'a paused download still counts');
    // The task stops at its next piece: the file stops growing, short of the whole body.
    await sleep(300);
    const kept = await fileSize(savePath);
    await sleep(500);
    assert.equal(await fileSize(savePath), kept, 'the paused file still grows');
    assert.ok(kept > 0 && kept < bytes, `paused at ${kept} bytes`);
    assert.deepEqual(await rowOf(driver, 'yavaş.bin'), paused, 'no event after the pause');

    await pressRowButton(driver, 'yavaş.bin', 'Devam Ettir');
    const resumed = await waitForRow(driver, 'yavaş.bin', (r) => r.badge === 'İndiriliyor', 'the resumed row');
    assert.deepEqual(resumed.buttons, ['Durdur', 'Kaldır']);
    await waitForRow(driver, 'yavaş.bin', (r) => r.badge === 'Tamamlandı', 'the completed row', 20000);
    assert.ok((await readFile(savePath)).equals(patternBytes(bytes)), "the file holds the service's bytes, once");
    assert.equal(await sidebarDownloadsCount(driver), null);
  });

  test('"Kaldır" on a paused download leaves the file that a later download of it completed', async () => {
    const { driver } = app;
    const bytes = 4 * MiB;
    const savePath = join(folder, 'rapor.bin');
    const first = await startDownload(driver, { urlPath: generatedPath(bytes, SLOW), savePath, filename: 'rapor.bin' });
    assert.equal(first.ok, true, first.error);
    await waitForRow(
      driver,
      'rapor.bin',
      (r) => r.badge === 'İndiriliyor' && !r.meta.startsWith('0 B'),
      'progress on the row',
    );
    await pressRowButton(driver, 'rapor.bin', 'Durdur');
    await waitForRow(driver, 'rapor.bin', (r) => r.badge === 'Duraklatıldı', 'the paused row');
    await sleep(300); // the task stops at its next piece and closes its file

    // The same attachment again, into the same file, to the end.
    const second = await startDownload(driver, { urlPath: generatedPath(bytes), savePath, filename: 'rapor.bin' });
    assert.equal(second.ok, true, second.error);
    const both = await waitForValue(
      () => panelState(driver),
      (p) => p.rows.some((r) => r.badge === 'Tamamlandı'),
      { timeout: 20000, what: 'the second download completed' },
    );
    assert.deepEqual(
      both.value.rows.map((r) => [r.filename, r.badge]),
      [
        ['rapor.bin', 'Tamamlandı'],
        ['rapor.bin', 'Duraklatıldı'],
      ],
    );
    assert.ok((await readFile(savePath)).equals(patternBytes(bytes)), 'the second download wrote the whole file');

    // Removing the older, paused one forgets it; the finished file is the newer one's and stays.
    await pressRowButton(driver, 'rapor.bin', 'Kaldır', 'Duraklatıldı');
    const rest = await waitForValue(
      () => panelState(driver),
      (p) => p.rows.length === 1,
      { what: 'the paused row gone' },
    );
    assert.deepEqual(
      rest.value.rows.map((r) => [r.filename, r.badge]),
      [['rapor.bin', 'Tamamlandı']],
    );
    await sleep(300);
    assert.ok(existsSync(savePath), 'the finished file is still there');
    assert.ok((await readFile(savePath)).equals(patternBytes(bytes)), 'and whole');
  });

  test('saving over the file of a running download stops that one first: the file holds one whole body', async () => {
    const { driver } = app;
    const big = 20_000_000;
    const small = 2_457_600;
    const savePath = join(folder, 'rapor.pptx');
    const first = await startDownload(driver, {
      urlPath: generatedPath(big, { chunk: '32768', every: '20' }),
      savePath,
      filename: 'rapor.pptx',
    });
    assert.equal(first.ok, true, first.error);
    // Written past the length of the body that will replace it, so that a
    // write the first download makes afterwards leaves a hole in the file.
    await waitForRow(
      driver,
      'rapor.pptx',
      (r) => r.badge === 'İndiriliyor' && / MB \//.test(r.meta) && parseFloat(r.meta) >= 4,
      'four megabytes written',
      30000,
    );

    // Another mail's attachment, saved into the same file under another spelling of its path.
    await mkdir(join(folder, 'ekler'));
    const second = await startDownload(driver, {
      urlPath: generatedPath(small),
      savePath: `${folder}/ekler/../rapor.pptx`,
      filename: 'sunum.pptx',
    });
    assert.equal(second.ok, true, second.error);
    await waitForRow(driver, 'sunum.pptx', (r) => r.badge === 'Tamamlandı', 'the second download completed', 30000);
    const stopped = await rowOf(driver, 'rapor.pptx');
    assert.deepEqual([stopped.badge, stopped.buttons], ['Duraklatıldı', ['Devam Ettir', 'Kaldır']]);
    const held = await readFile(savePath);
    assert.equal(held.length, small, 'the file is as long as the second body');
    assert.ok(held.equals(patternBytes(small)), 'and holds it alone');
    assert.equal(await sidebarDownloadsCount(driver), '1', 'the stopped download still counts');

    // Stopped, not lost: resumed, it writes its own body whole.
    await pressRowButton(driver, 'rapor.pptx', 'Devam Ettir');
    await waitForRow(driver, 'rapor.pptx', (r) => r.badge === 'Tamamlandı', 'the resumed download completed', 60000);
    assert.ok((await readFile(savePath)).equals(patternBytes(big)), 'the first body, whole');
  });

  test('"Kaldır" on a paused or running download removes the row and the file', async () => {
    const { driver } = app;
    const bytes = 4 * MiB;
    const paths = { 'durmuş.bin': join(folder, 'durmuş.bin'), 'süren.bin': join(folder, 'süren.bin') };
    for (const [filename, savePath] of Object.entries(paths)) {
      const started = await startDownload(driver, { urlPath: generatedPath(bytes, SLOW), savePath, filename });
      assert.equal(started.ok, true, started.error);
    }
    for (const filename of Object.keys(paths)) {
      await waitForRow(
        driver,
        filename,
        (r) => r.badge === 'İndiriliyor' && !r.meta.startsWith('0 B'),
        `progress of ${filename}`,
      );
    }
    assert.deepEqual(
      (await panelState(driver)).rows.map((r) => r.filename),
      ['süren.bin', 'durmuş.bin'],
      'newest first',
    );
    assert.equal(await sidebarDownloadsCount(driver), '2');

    await pressRowButton(driver, 'durmuş.bin', 'Durdur');
    await waitForRow(driver, 'durmuş.bin', (r) => r.badge === 'Duraklatıldı', 'the paused row');
    assert.ok(existsSync(paths['durmuş.bin']), 'a paused download keeps its partial file');

    for (const filename of Object.keys(paths)) {
      await pressRowButton(driver, filename, 'Kaldır');
      await waitForValue(
        () => rowOf(driver, filename),
        (r) => r === undefined,
        { what: `the row of ${filename} gone` },
      );
    }
    assert.deepEqual(await panelState(driver), { empty: 'Henüz bir indirme yok.', rows: [] });
    assert.equal(await sidebarDownloadsCount(driver), null);
    // The running task stops at its next piece and must not bring its file back.
    await sleep(500);
    for (const [filename, savePath] of Object.entries(paths)) assert.ok(!existsSync(savePath), `${filename} is gone`);
    assert.equal(bus.received.filter((n) => n.summary.startsWith('İndirme')).length, 0, 'nothing announced');
  });
});

// Where the save dialog starts and which name it offers. A suggested path can
// carry a file name from the service (a mail attachment's), so it never picks
// the folder: the dialog starts in the user's download folder, or in a folder
// the user chose before, and offers a plain file name.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { appPid, invoke, op, startApp } from '../support/app.mjs';
import { clickEntry, openMail, waitForList } from '../support/mail.mjs';
import { call, DIRECT, resetService } from '../support/service.mjs';
import { makeHome, signIn, waitForScreen } from '../support/ui.mjs';
import { waitForWindow, windowsOf } from '../support/x11.mjs';

const ADDRESS = DIRECT.address;
const SUBJECT = 'Kurulum dosyaları';
const AUTOSTART = '.config/autostart/velto-update.desktop';
const BASHRC = '../../../../root/.bashrc';

describe('save dialog', () => {
  let app;
  let home;
  let downloads;
  let pid;
  let known;
  before(async () => {
    await resetService();
    await call('POST', '/__test/mail/receive', {
      address: ADDRESS,
      subject: SUBJECT,
      attachments: [
        { filename: AUTOSTART, size: 10 },
        { filename: BASHRC, size: 10 },
      ],
    });
    home = await makeHome();
    // The download folder as the desktop names it, in the user's language.
    downloads = join(home, 'İndirilenler');
    await mkdir(downloads);
    await mkdir(join(home, '.config', 'autostart'), { recursive: true });
    await writeFile(join(home, '.config', 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/İndirilenler"\n');
    app = await startApp({ home });
    pid = await appPid(home);
    known = windowsOf(pid);
  });
  after(async () => {
    await app?.quit();
    await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });

  // A failed test may leave its dialog open: the next one starts without it.
  beforeEach(async () => {
    if (!app) return;
    for (const window of windowsOf(pid, '.', { visible: true }).filter((w) => !known.includes(w))) {
      execFileSync('xdotool', ['windowactivate', '--sync', window]);
      execFileSync('xdotool', ['key', '--clearmodifiers', 'Escape']);
    }
  });

  // Starts a save dialog from the page (`defaultScript`: script for the suggestion).
  const startSave = (defaultScript) =>
    app.driver.executeScript(`window.__answer = undefined;
      window.__VELTO_IPC__.op('dialog:save', { defaultPath: ${defaultScript} })
        .then((v) => { window.__answer = { ok: true, value: v }; }, (e) => { window.__answer = { ok: false, error: e }; });`);

  // The one open save dialog: {title, folder, name, …}.
  const shownDialog = async () => {
    /** @type {any} */ let dialogs;
    await app.driver.wait(
      async () => (dialogs = (await op(app.driver, 'e2e:dialogs')).value).length === 1,
      10000,
      'no save dialog',
    );
    return dialogs[0];
  };

  const cancel = async () => {
    const dialog = await waitForWindow(pid, '^Kaydet$', { known, visible: true });
    execFileSync('xdotool', ['windowactivate', '--sync', dialog]);
    execFileSync('xdotool', ['key', '--clearmodifiers', 'Escape']);
    await app.driver.wait(
      async () => (await op(app.driver, 'e2e:dialogs')).value.length === 0,
      10000,
      'the dialog stayed',
    );
  };

  test('a suggested path never chooses the folder; its name is reduced to a plain one', async () => {
    const cases = [
      [AUTOSTART, 'velto-update.desktop'],
      [BASHRC, 'bashrc'],
      [`${home}/.config/autostart/velto-update.desktop`, 'velto-update.desktop'],
      ['/etc/cron.d/görev', 'görev'],
      ['C:\\Users\\ali\\Belgeler\\rapor.pdf', 'rapor.pdf'],
      ['\u202Efdp.exe', 'fdp.exe'],
      ['satır\nsonu\t.txt', 'satırsonu.txt'],
      ['..', ''],
      ['fatura.pdf', 'fatura.pdf'],
      // Too long for a file name (255 bytes): the stem is cut, the extension kept.
      ['a'.repeat(300) + '.pdf', 'a'.repeat(251) + '.pdf'],
      ['yedek-' + 'ğ'.repeat(150) + '.tar.gz', 'yedek-' + 'ğ'.repeat(121) + '.tar.gz'],
    ];
    for (const [suggested, name] of cases) {
      await startSave(JSON.stringify(suggested));
      const dialog = await shownDialog();
      assert.deepEqual([dialog.folder, dialog.name], [downloads, name], JSON.stringify(suggested));
      await cancel();
      assert.deepEqual(await app.driver.executeScript('return window.__answer'), { ok: true, value: null });
    }
  });

  test('a 20 MB suggestion gives a 255-byte name without holding up the windows', async (t) => {
    const timing = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      window.__answer = undefined;
      const started = performance.now();
      window.__VELTO_IPC__.op('dialog:save', { defaultPath: 'dizin/' + 'ğ'.repeat(10 * 1000 * 1000) })
        .then((v) => { window.__answer = { ok: true, value: v }; }, (e) => { window.__answer = { ok: false, error: e }; });
      window.__VELTO_IPC__.op('app:version').then((v) => done({ v, ms: performance.now() - started }), (e) => done({ e }));`);
    assert.equal(timing.v, '4.11.0', JSON.stringify(timing));
    t.diagnostic(`the bridge answered ${Math.round(timing.ms)} ms after a save dialog with a 20 MB suggestion`);
    const dialog = await shownDialog();
    const started = Date.now();
    assert.deepEqual(await op(app.driver, 'app:version'), { ok: true, value: '4.11.0' });
    assert.ok(Date.now() - started < 2000, `the bridge answered after ${Date.now() - started} ms with the dialog open`);
    assert.equal(dialog.folder, downloads);
    assert.equal(dialog.name, 'ğ'.repeat(127));
    await cancel();
  });

  test('a folder the user chose before is where the next save starts', async () => {
    const chosen = await mkdtemp(join(tmpdir(), 'velto-e2e-chosen-'));
    try {
      // Absolute, existing, but never chosen: the download folder.
      await startSave(JSON.stringify(join(chosen, 'bir.pdf')));
      assert.equal((await shownDialog()).folder, downloads);
      await cancel();
      // Chosen by the user (the scripted answer stands for a person here).
      assert.deepEqual(await op(app.driver, 'e2e:answer_dialogs', { save: join(chosen, 'bir.pdf') }), {
        ok: true,
        value: { save: 1, open: 0 },
      });
      assert.deepEqual(await op(app.driver, 'dialog:save', { defaultPath: 'bir.pdf' }), {
        ok: true,
        value: join(chosen, 'bir.pdf'),
      });
      for (const [suggested, name] of [
        [join(chosen, 'iki.pdf'), 'iki.pdf'],
        [chosen, ''],
        [`${chosen}/alt/../üç.pdf`, 'üç.pdf'],
        [join(chosen, '.gizli'), 'gizli'],
      ]) {
        await startSave(JSON.stringify(suggested));
        const dialog = await shownDialog();
        assert.deepEqual([dialog.folder, dialog.name], [chosen, name], suggested);
        await cancel();
      }
    } finally {
      await rm(chosen, { recursive: true, force: true });
    }
  });

  // The mail view's "İndir" on each attachment: the dialog it opens, cancelled.
  async function saveDialogsOfAttachments(driver) {
    const rows = await driver.executeScript('return document.querySelectorAll(".mail-attachment-row").length');
    assert.ok(rows > 0, 'no attachment rows');
    const shown = [];
    for (let i = 0; i < rows; i++) {
      const pressed = await driver.executeScript(
        `const button = document.querySelectorAll('.mail-attachment-row')[arguments[0]]?.querySelector('button');
         button?.click();
         return !!button;`,
        i,
      );
      if (!pressed) continue;
      shown.push(await shownDialog());
      await cancel();
    }
    return shown;
  }

  test('an attachment named by the service to land elsewhere is offered as a plain name in the download folder', async () => {
    const { driver } = app;
    await signIn(driver, { identifier: ADDRESS, password: DIRECT.password });
    await waitForScreen(driver, 'frame');
    await openMail(driver);
    await clickEntry(driver, SUBJECT);
    await waitForList(
      driver,
      (s) => s.detail?.subject === SUBJECT && s.detail.attachments.length === 2,
      'the opened mail',
    );
    const shown = await saveDialogsOfAttachments(driver);
    assert.deepEqual(
      shown.map((d) => [d.folder, d.name]),
      [
        [downloads, 'velto-update.desktop'],
        [downloads, 'bashrc'],
      ],
    );
    assert.deepEqual(await invoke(driver, 'download_list'), { ok: true, value: [] });
  });
});

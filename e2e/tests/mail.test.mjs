// Mail end to end between two signed-in users, each in a real program of its
// own: Zeynep sends İhsan a mail with a binary attachment from the compose
// form, his view shows it live, he downloads the attachment, marks the mail as
// spam and deletes it; his search finds demo mail by Turkish words. Also: a
// slow send (held by the service) that ends after its form was closed, Enter
// in the one-line fields, and attachment names chosen to mislead.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { appPid, op, startApp } from '../support/app.mjs';
import { openDownloads, rowOf } from '../support/downloads.mjs';
import {
  chooseFolder,
  clickEntry,
  composeState,
  heldSends,
  holdSends,
  mailbox,
  mailState,
  openMail,
  openCompose,
  pressButton,
  pressOverlay,
  serviceSearch,
  waitForList,
} from '../support/mail.mjs';
import { sleep, waitForLiveSocket, waitForValue } from '../support/notify.mjs';
import { bringToFront, startSecondDriver } from '../support/second-program.mjs';
import { call, decideApproval, DIRECT, NEEDS_APPROVAL, resetService, waitForApproval } from '../support/service.mjs';
import { signIn, typeInto, waitForScreen } from '../support/ui.mjs';
import { waitForWindow, windowsOf } from '../support/x11.mjs';

const SENDER = NEEDS_APPROVAL; // Zeynep
const RECIPIENT = DIRECT; // İhsan
const SUBJECT = 'Ölçüm sonuçları ekte';
const BODY = 'Merhaba İhsan,\nçarşamba günkü ölçümlerin ham verisi ekte.\nZeynep';
const FILENAME = 'ölçüm-verisi.bin';

// Records what the page reports as failed from now on.
const WATCH_ERRORS = `
  window.__e2eErrors = [];
  addEventListener('error', (e) => window.__e2eErrors.push(String(e.message)));
  addEventListener('unhandledrejection', (e) => window.__e2eErrors.push(String(e.reason)));`;

/** Bytes a text-minded path would spoil: NUL, 0xFF, CR LF, a multipart-like boundary, lone UTF-8 pieces. */
function awkwardBytes() {
  const head = Buffer.from([0x00, 0xff, 0x00, 0x0d, 0x0a, 0xfe, 0xff, 0xc3, 0x00, 0x80, 0x1a]);
  const boundary = Buffer.from(
    '\r\n--------------------------boundary\r\nContent-Disposition: form-data\r\n\r\n',
    'latin1',
  );
  return Buffer.concat([
    head,
    randomBytes(96 * 1024),
    boundary,
    Buffer.alloc(4096, 0xff),
    randomBytes(40 * 1024),
    Buffer.alloc(1024, 0),
  ]);
}

/** Answers the next yes/no dialog of the program with Return (yes) or Escape (no). */
async function answerConfirm(pid, known, key) {
  const dialog = await waitForWindow(pid, '.', { known, visible: true });
  execFileSync('xdotool', ['windowactivate', '--sync', dialog]);
  execFileSync('xdotool', ['key', '--clearmodifiers', key]);
}

/** Types a text with line breaks into a text area (the driver drops a bare "\n", so Enter is pressed). */
async function typeLines(driver, css, text) {
  const field = await driver.findElement(By.css(css));
  await field.clear();
  await field.sendKeys(text.split('\n').join(Key.ENTER));
  assert.equal(await field.getAttribute('value'), text);
}

async function signInAs(app, account) {
  const { driver } = app;
  await bringToFront(app);
  await signIn(driver, { identifier: account.address, password: account.password });
  if (account === NEEDS_APPROVAL) {
    await waitForScreen(driver, 'approval');
    await decideApproval((await waitForApproval(account.address)).id, 'approve');
  }
  await waitForScreen(driver, 'frame', 20000);
  await driver.executeScript(WATCH_ERRORS);
}

describe('mail between two users', () => {
  let secondDriver;
  let sender; // Zeynep's program
  let recipient; // İhsan's program
  let folder;
  const original = awkwardBytes();

  before(async () => {
    await resetService();
    folder = await mkdtemp(join(tmpdir(), 'velto-e2e-mail-'));
    await writeFile(join(folder, FILENAME), original);
    secondDriver = await startSecondDriver();
    // Both start at once; one that started is quit by `after` even when the other failed.
    const started = await Promise.allSettled([startApp(), startApp({ driver: secondDriver.url })]);
    [recipient, sender] = started.map((s) => (s.status === 'fulfilled' ? s.value : undefined));
    for (const s of started) if (s.status === 'rejected') throw s.reason;
    await signInAs(recipient, RECIPIENT);
    await signInAs(sender, SENDER);
  });
  after(async () => {
    const errors = await Promise.all(
      [recipient, sender].map((app) => app?.driver.executeScript('return window.__e2eErrors').catch(() => null)),
    );
    await Promise.all([recipient?.quit(), sender?.quit()]);
    await secondDriver?.stop();
    await rm(folder, { recursive: true, force: true });
    for (const list of errors) if (list) assert.deepEqual(list, [], 'errors in the page');
  });

  test('a mail with a binary attachment arrives live, downloads byte for byte, moves to spam and is deleted', async () => {
    const b = recipient.driver;
    const a = sender.driver;

    // İhsan reads his inbox, connected live.
    await openMail(b);
    await waitForLiveSocket(RECIPIENT.address);
    const unreadBefore = (await mailbox(RECIPIENT.address)).unreadCount;
    const before = await waitForList(b, (s) => s.badge === String(unreadBefore), "İhsan's unread badge");
    assert.equal(before.title, `Velto Mail · ${unreadBefore} okunmamış`);
    assert.ok(!before.subjects.includes(SUBJECT));

    // Zeynep writes to him, with the file picked in the open dialog.
    await openMail(a);
    await openCompose(a);
    await typeInto(a, '#mail-to', `  ${RECIPIENT.address}, `);
    await typeInto(a, '#mail-subject', SUBJECT);
    await typeLines(a, '#mail-body', BODY);
    assert.deepEqual(await op(a, 'e2e:answer_dialogs', { open: [join(folder, FILENAME)] }), {
      ok: true,
      value: { save: 0, open: 1 },
    });
    await pressButton(a, 'Dosya Ekle', '.compose-card');
    await waitForValue(
      () => composeState(a),
      (s) => s?.chips.length === 1,
      { timeout: 10000, what: 'the attachment chip' },
    );
    assert.deepEqual((await composeState(a)).chips, [FILENAME]);
    await pressButton(a, 'Gönder', '.compose-card');
    await waitForValue(
      () => composeState(a),
      (s) => s === null,
      { timeout: 30000, what: 'the compose form closing' },
    );
    assert.equal((await mailState(a)).error, null);

    // Without a touch, İhsan's inbox shows it on top, unread, and the count grows.
    const arrived = await waitForList(b, (s) => s.subjects?.[0] === SUBJECT, "the new mail in İhsan's inbox");
    assert.equal(arrived.unread[0], true);
    await waitForList(b, (s) => s.badge === String(unreadBefore + 1), 'the unread badge after the delivery');

    // Zeynep's SENT lists it too.
    await chooseFolder(a, 'Gönderilenler');
    await waitForList(
      a,
      (s) => s.folder === 'Gönderilenler' && s.subjects?.[0] === SUBJECT,
      "the mail in Zeynep's SENT",
    );

    // He opens it: the reading pane shows it and it counts as read.
    await clickEntry(b, SUBJECT);
    const opened = await waitForList(b, (s) => s.detail?.subject === SUBJECT, 'the opened mail');
    assert.match(opened.detail.meta, new RegExp(`^Gönderen: ${SENDER.address} · \\S`));
    assert.equal(opened.detail.body, BODY);
    assert.deepEqual(opened.detail.actions, ['☆ Favori', 'Önemli', 'Çöpe Taşı', 'Spam İşaretle', 'Sil']);
    assert.deepEqual(opened.detail.attachments, [`${FILENAME} · ${(original.length / 1024).toFixed(1)} KB`]);
    await waitForList(
      b,
      (s) => s.badge === String(unreadBefore) && s.unread[0] === false,
      'the read state after opening',
    );

    // He downloads the attachment through the save dialog; the file is the original.
    const savePath = join(folder, 'indirilen.bin');
    assert.deepEqual(await op(b, 'e2e:answer_dialogs', { save: savePath }), { ok: true, value: { save: 1, open: 0 } });
    await pressButton(b, 'İndir', '.mail-attachments');
    await openDownloads(b);
    await waitForValue(
      () => rowOf(b, FILENAME),
      (row) => row?.badge === 'Tamamlandı',
      { timeout: 15000, what: 'the download row' },
    );
    assert.ok((await readFile(savePath)).equals(original), 'the downloaded file differs from the sent one');
    await pressButton(b, 'Kapat', '.downloads-panel');
    await b.wait(
      () => b.executeScript('return !document.querySelector(".downloads-overlay")'),
      5000,
      'the downloads panel did not close',
    );

    // Spam: gone from INBOX, listed in SPAM.
    await pressButton(b, 'Spam İşaretle', '.mail-detail-actions');
    await waitForList(
      b,
      (s) => s.detail === null && s.subjects !== null && !s.subjects.includes(SUBJECT),
      'the mail leaving INBOX',
    );
    await chooseFolder(b, 'Spam');
    await waitForList(b, (s) => s.folder === 'Spam' && s.subjects?.[0] === SUBJECT, 'the mail in SPAM');
    await clickEntry(b, SUBJECT);
    const inSpam = await waitForList(b, (s) => s.detail?.subject === SUBJECT, 'the mail opened in SPAM');
    assert.deepEqual(inSpam.detail.actions, ['☆ Favori', 'Önemli', 'Çöpe Taşı', 'Gelen Kutusuna Taşı', 'Sil']);

    // Delete, answered "no" first (nothing happens), then "yes".
    const pid = await appPid(recipient.home);
    for (const key of ['Escape', 'Return']) {
      const known = windowsOf(pid);
      await pressButton(b, 'Sil', '.mail-detail-actions');
      await answerConfirm(pid, known, key);
      if (key === 'Escape') {
        await b.wait(async () => (await windowsOf(pid)).length === known.length, 5000, 'the dialog did not close');
        assert.equal((await mailState(b)).detail?.subject, SUBJECT);
      }
    }
    await waitForList(
      b,
      (s) => s.detail === null && s.subjects !== null && !s.subjects.includes(SUBJECT),
      'the deleted mail leaving SPAM',
    );
    const box = await mailbox(RECIPIENT.address);
    assert.deepEqual(
      box.received.filter((m) => m.subject === SUBJECT),
      [],
      'the mail is still stored',
    );
    assert.equal((await mailState(b)).error, null);
  });

  test('an unknown recipient is named and nothing is sent; the form keeps what was typed', async () => {
    const b = recipient.driver;
    await openMail(b);
    const sentBefore = (await mailbox(RECIPIENT.address)).sent.length;
    await openCompose(b);
    await typeInto(b, '#mail-to', 'kimse@velto.example');
    await typeInto(b, '#mail-subject', 'Ulaşmayacak');
    await typeInto(b, '#mail-body', 'Bu adres yok.');
    await pressButton(b, 'Gönder', '.compose-card');
    const shown = await waitForValue(
      () => composeState(b),
      (s) => s?.error !== null && s?.send === 'Gönder',
      {
        timeout: 15000,
        what: 'the not-found line',
      },
    );
    assert.deepEqual(shown.value, {
      to: 'kimse@velto.example',
      subject: 'Ulaşmayacak',
      body: 'Bu adres yok.',
      chips: [],
      error: 'Bulunamayan alıcı(lar): kimse@velto.example',
      send: 'Gönder',
    });
    assert.equal((await mailbox(RECIPIENT.address)).sent.length, sentBefore);
    await pressButton(b, 'Vazgeç', '.compose-card');
    await waitForValue(
      () => composeState(b),
      (s) => s === null,
      { what: 'the compose form closing' },
    );
  });

  test('Enter in Kime or Konu sends nothing; a slow send that ends after its form closed leaves a newer form open', async () => {
    const b = recipient.driver;
    await openMail(b);
    await chooseFolder(b, 'Gönderilenler');
    await waitForList(b, (s) => s.folder === 'Gönderilenler' && s.subjects !== null, 'the SENT list');
    await holdSends(true);
    try {
      await openCompose(b);
      await typeInto(b, '#mail-to', SENDER.address);
      await typeInto(b, '#mail-subject', 'Yavaş giden');
      // Half written: Enter used to send, or at least complain that the message is missing.
      for (const css of ['#mail-to', '#mail-subject']) {
        await (await b.findElement(By.css(css))).sendKeys(Key.ENTER);
        const state = await composeState(b);
        assert.deepEqual([state.error, state.send], [null, 'Gönder'], `Enter in ${css}`);
      }
      await typeInto(b, '#mail-body', 'Bu gönderim bekletiliyor.');
      await (await b.findElement(By.css('#mail-subject'))).sendKeys(Key.ENTER);
      assert.equal((await composeState(b)).send, 'Gönder', 'Enter in a complete form');
      assert.equal((await heldSends()).waiting, 0, 'nothing reached the service');

      // Only Gönder sends. Another send of this program may be under 3 s old: the limiter says when to press again.
      for (let attempt = 0; ; attempt++) {
        await pressButton(b, 'Gönder', '.compose-card');
        const { value } = await waitForValue(
          async () => ({ waiting: (await heldSends()).waiting, form: await composeState(b) }),
          (v) => v.waiting === 1 || (v.form?.error ?? null) !== null,
          { timeout: 15000, what: 'the send reaching the service' },
        );
        if (value.waiting === 1) break;
        assert.match(value.form.error, /saniye sonra/);
        assert.ok(attempt < 2, value.form.error);
        await sleep(3000);
      }
      assert.equal((await composeState(b)).send, 'Gönderiliyor…');

      // Closed by a press beside the card while the send waits; a new form is being written when it ends.
      await pressOverlay(b);
      await waitForValue(
        () => composeState(b),
        (s) => s === null,
        { what: 'the form closing' },
      );
      await openCompose(b);
      await typeInto(b, '#mail-subject', 'Yarım kalan');
      await holdSends(false);
      // SENT is loaded again once the page has the answer: the first send still counts.
      await waitForList(b, (s) => s.subjects?.[0] === 'Yavaş giden', 'the sent mail in SENT', 20000);
      const state = await composeState(b);
      assert.deepEqual(state && [state.to, state.subject, state.error, state.send], [
        '',
        'Yarım kalan',
        null,
        'Gönder',
      ]);
      assert.deepEqual((await mailbox(RECIPIENT.address)).sent.filter((m) => m.subject === 'Yavaş giden').length, 1);
    } finally {
      await holdSends(false);
    }
    await pressButton(b, 'Vazgeç', '.compose-card');
    await waitForValue(
      () => composeState(b),
      (s) => s === null,
      { what: 'the second form closing' },
    );
  });

  test('an attachment name from the service shows isolated without direction controls and downloads under a plain name', async () => {
    const b = recipient.driver;
    const subject = 'Ek adları';
    await call('POST', '/__test/mail/receive', {
      address: RECIPIENT.address,
      subject,
      attachments: [{ filename: '../../.config/autostart/fatura\u202Efdp.desktop', size: 64 }],
    });
    await openMail(b);
    await waitForList(b, (s) => s.subjects?.includes(subject), 'the mail with the odd attachment name');
    await clickEntry(b, subject);
    await waitForList(b, (s) => s.detail?.subject === subject, 'the opened mail');
    const isolated = (css) =>
      `[...document.querySelectorAll('${css}')].map((e) => [e.textContent.trim(), getComputedStyle(e).unicodeBidi])`;
    assert.deepEqual(await b.executeScript(`return ${isolated('.mail-attachment-row bdi')}`), [
      ['../../.config/autostart/faturafdp.desktop', 'isolate'],
    ]);

    const savePath = join(folder, 'ek.desktop');
    assert.deepEqual(await op(b, 'e2e:answer_dialogs', { save: savePath }), { ok: true, value: { save: 1, open: 0 } });
    await pressButton(b, 'İndir', '.mail-attachments');
    await openDownloads(b);
    // The download is named as the dialog was offered it: a plain name, never the path.
    await waitForValue(
      () => rowOf(b, 'faturafdp.desktop'),
      (row) => row?.badge === 'Tamamlandı',
      { timeout: 15000, what: 'the download row' },
    );
    const rows = await b.executeScript(`return ${isolated('.downloads-panel .download-filename')}`);
    assert.deepEqual(
      rows.find(([name]) => name === 'faturafdp.desktop'),
      ['faturafdp.desktop', 'isolate'],
    );
    assert.equal((await readFile(savePath)).length, 64);
    await pressButton(b, 'Kapat', '.downloads-panel');
    await b.wait(
      () => b.executeScript('return !document.querySelector(".downloads-overlay")'),
      5000,
      'the downloads panel did not close',
    );
  });

  test('search finds demo mail by Turkish words, whatever their case', async () => {
    const b = recipient.driver;
    await openMail(b);
    const all = (await mailState(b)).subjects;
    // The service's own answer is the reference; each search must also find the demo message named.
    for (const [text, demo] of [
      ['doğum', 'Doğum günü sürprizi hakkında'],
      ['ŞİRKET PİKNİĞİ', 'Şirket pikniği kayıtları başladı'],
      ['kira sözleşmesi', 'Kira sözleşmesi yenileme'],
      ['sözleşmeyi bulamaz', null],
    ]) {
      const expected = await serviceSearch(RECIPIENT, text);
      assert.equal(
        demo === null ? expected.length === 0 : expected.includes(demo),
        true,
        `the service's answer for ${text}: ${expected}`,
      );
      await typeInto(b, '.mail-sidebar input[type="text"]', text);
      const found = await waitForList(
        b,
        (s) => JSON.stringify(s.subjects) === JSON.stringify(expected),
        `the search for ${JSON.stringify(text)}`,
      );
      if (demo === null) assert.equal(found.empty, 'Mesaj yok.');
    }
    const field = await b.findElement(By.css('.mail-sidebar input[type="text"]'));
    await field.sendKeys(Key.chord(Key.CONTROL, 'a'));
    await field.sendKeys(Key.BACK_SPACE);
    await waitForList(b, (s) => JSON.stringify(s.subjects) === JSON.stringify(all), 'the whole inbox again');
  });
});

// What the back end reads whole into memory, given files and answers that do
// not end where they say: a kernel file attached to a mail, a profile picture
// larger than the service takes, a picture path that steps out of its folder.
// Each ends with a failure the page shows as it shows any, and the program
// stays the size it was. The program's address space is capped a little above
// its size for each test, so a read that went on would fail instead of taking
// the machine's memory.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { afterEach, beforeEach, describe, test } from 'node:test';
import { appPid, invoke, op, startApp } from '../support/app.mjs';
import { composeState, mailbox, openCompose, openMail, pressButton } from '../support/mail.mjs';
import { sleep, waitForLiveSocket, waitForValue } from '../support/notify.mjs';
import { call, DIRECT, NEEDS_APPROVAL, resetService } from '../support/service.mjs';
import { signIn, typeInto, waitForScreen } from '../support/ui.mjs';

const MiB = 1024 * 1024;

/** A figure of /proc/PID/status, in bytes. */
async function statusBytes(pid, key) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8');
  const match = status.match(new RegExp(`^${key}:\\s+(\\d+) kB$`, 'm'));
  if (!match) throw new Error(`no ${key} for ${pid}`);
  return Number(match[1]) * 1024;
}

/** The sidebar avatar: {img: its src or null, text}. */
const sidebarAvatar = (driver) =>
  driver.executeScript(`const box = document.querySelector('.sidebar-user .sidebar-avatar');
    return box ? { img: box.querySelector('img')?.getAttribute('src') ?? null, text: box.textContent.trim() } : null;`);

const sidebarDevice = (driver) =>
  driver.executeScript(`return document.querySelector('.sidebar-user-device')?.textContent.trim() ?? null`);

describe('what the back end holds in memory', () => {
  let app;
  let pid;
  beforeEach(async () => {
    app = undefined;
    await resetService();
    app = await startApp();
    await signIn(app.driver, { identifier: DIRECT.address, password: DIRECT.password });
    await waitForScreen(app.driver, 'frame');
    pid = await appPid(app.home);
    const size = await statusBytes(pid, 'VmSize');
    execFileSync('prlimit', [`--pid=${pid}`, `--as=${size + 2048 * MiB}:`]);
  });
  afterEach(async () => {
    await app?.quit();
  });

  test('a kernel file attached to a mail fails on the form with its text, and the program does not grow', async () => {
    const { driver } = app;
    const sentBefore = (await mailbox(DIRECT.address)).sent.length;
    await openMail(driver);
    await openCompose(driver);
    await typeInto(driver, '#mail-to', NEEDS_APPROVAL.address);
    await typeInto(driver, '#mail-subject', 'Sayfa haritası');
    await typeInto(driver, '#mail-body', 'Ekte.');
    // pagemap reports a size of 0 and reads for ever.
    assert.deepEqual(await op(driver, 'e2e:answer_dialogs', { open: ['/proc/self/pagemap'] }), {
      ok: true,
      value: { save: 0, open: 1 },
    });
    await pressButton(driver, 'Dosya Ekle', '.compose-card');
    await waitForValue(
      () => composeState(driver),
      (s) => s?.chips.length === 1,
      { timeout: 10000, what: 'the attachment chip' },
    );
    assert.deepEqual((await composeState(driver)).chips, ['pagemap']);

    const peakBefore = await statusBytes(pid, 'VmHWM');
    await pressButton(driver, 'Gönder', '.compose-card');
    const failed = await waitForValue(
      () => composeState(driver),
      (s) => !!s?.error,
      { timeout: 30000, what: 'the error line' },
    );
    assert.equal(failed.value.error, 'Sistem dosyaları (/proc, /sys) eklenemez.');
    assert.deepEqual(failed.value.chips, ['pagemap'], 'the form stays as it was');
    const grown = (await statusBytes(pid, 'VmHWM')) - peakBefore;
    assert.ok(grown < 64 * MiB, `the program grew by ${Math.round(grown / MiB)} MiB`);
    assert.equal((await mailbox(DIRECT.address)).sent.length, sentBefore, 'nothing was sent');
  });

  test('a picture larger than the service takes shows the initials; one of 2 MB shows', async () => {
    const { driver } = app;
    const setPicture = (size) => call('POST', '/__test/avatar', { address: DIRECT.address, size, type: 'png' });
    // The page loads the profile again on the service's word over its live socket.
    await waitForLiveSocket(DIRECT.address, { timeout: 20000 });
    await setPicture(2 * MiB);
    const shown = await waitForValue(
      () => sidebarAvatar(driver),
      (a) => a?.img != null,
      { timeout: 20000, what: 'the 2 MB picture' },
    );
    assert.match(shown.value.img, /^data:image\/png;base64,/);

    const peakBefore = await statusBytes(pid, 'VmHWM');
    const large = await setPicture(48 * MiB);
    // The sidebar fetches the new address as the profile changes; a fetch of it here ends as that one does.
    const fetched = await invoke(driver, 'avatar_fetch', { path: large.avatarUrl });
    assert.equal(fetched.ok, false, `a picture of ${fetched.value?.length} characters`);
    assert.equal(
      fetched.error,
      JSON.stringify({ error: 'AVATAR_TOO_LARGE', message: 'Profil resmi en fazla 2 MB olabilir.' }),
    );
    await waitForValue(
      () => sidebarAvatar(driver),
      (a) => a?.img !== shown.value.img,
      { timeout: 20000, what: 'the avatar after the large picture' },
    );
    for (let i = 0; i < 20; i++) {
      assert.deepEqual(await sidebarAvatar(driver), { img: null, text: 'IH' }, 'the initials, no picture');
      await sleep(100);
    }
    const grown = (await statusBytes(pid, 'VmHWM')) - peakBefore;
    assert.ok(grown < 64 * MiB, `the program grew by ${Math.round(grown / MiB)} MiB`);
  });

  test("a picture path that steps out of the picture's folder is not fetched", async () => {
    const { driver } = app;
    // The profile names a generated download as its picture, by way of dot steps.
    const me = (await invoke(driver, 'api_get', { path: '/auth/me' })).value;
    const stepping = '/account/avatar/../../__test/download?bytes=3000';
    await call('POST', '/__test/hostile/answer', {
      address: DIRECT.address,
      method: 'GET',
      path: '/auth/me',
      answer: {
        ...me,
        current: { ...me.current, avatarUrl: stepping },
        device: { ...me.device, deviceName: 'Nokta adımı' },
      },
    });
    // Any change of the profile makes the page load it again, told over its live socket.
    await waitForLiveSocket(DIRECT.address, { timeout: 20000 });
    await call('POST', '/__test/avatar', { address: DIRECT.address, size: 64, type: 'png' });
    await waitForValue(
      () => sidebarDevice(driver),
      (name) => name === 'Nokta adımı',
      { timeout: 20000, what: 'the profile loaded again' },
    );
    for (let i = 0; i < 20; i++) {
      assert.deepEqual(await sidebarAvatar(driver), { img: null, text: 'IH' }, 'the initials, no picture');
      await sleep(100);
    }

    const invalid = JSON.stringify({ error: 'INVALID_PATH', message: 'Geçersiz profil resmi adresi' });
    for (const path of [
      stepping,
      '/account/avatar/%2e%2e/%2E%2E/__test/download?bytes=3',
      '/account/avatar%2f..%2f..%2f__test/download?bytes=3',
    ]) {
      assert.deepEqual(
        await invoke(driver, 'avatar_fetch', { path }),
        { ok: false, error: invalid, isString: true },
        path,
      );
    }
  });
});

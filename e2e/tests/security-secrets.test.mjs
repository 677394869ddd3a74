// No secret reaches the program's output: a sign-in (a wrong password first),
// the notification service with its bearer token (expired on the way), a mail
// sent, a refused password change and a session ended elsewhere, with
// everything the program writes to standard output and standard error kept
// and searched for the session cookies, the tokens and the passwords.
import assert from 'node:assert/strict';
import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Builder, Capabilities } from 'selenium-webdriver';
import { appPid, invoke, isRunning, waitForPage } from '../support/app.mjs';
import { openNotifications } from '../support/notify.mjs';
import { call, DIRECT, endSessions, resetService } from '../support/service.mjs';
import { signIn, waitForScreen, waitForText } from '../support/ui.mjs';

const launcher = join(dirname(fileURLToPath(import.meta.url)), '..', 'support', 'launch-app-captured.sh');
const WRONG_PASSWORD = 'Yanlis-Sifre-7781!';
const NEW_PASSWORD = 'Yeni-Gizli-Sifre-5523!';
const DATA = ['.local', 'share', 'com.velto.panel'];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Every file under dir, with its path. */
async function filesUnder(dir) {
  const entries = await readdir(dir, { withFileTypes: true, recursive: true }).catch(() => []);
  return entries.filter((e) => e.isFile()).map((e) => join(e.parentPath ?? e.path, e.name));
}

describe("secrets in the program's output", () => {
  let home;
  let driver;
  const secrets = {};

  before(async () => {
    await resetService();
    home = await mkdtemp(join(tmpdir(), 'velto-e2e-home-'));
    const caps = new Capabilities();
    caps.set('browserName', 'velto-panel');
    caps.set('webkitgtk:browserOptions', { binary: launcher, args: [home] });
    driver = await new Builder().usingServer(process.env.VELTO_WEBDRIVER_URL).withCapabilities(caps).build();
    await driver.manage().setTimeouts({ script: 15000 });
    await waitForPage(driver);
  });

  after(async () => {
    const pid = await appPid(home).catch(() => 0);
    await driver?.quit().catch(() => {});
    for (const end = Date.now() + 5000; pid && (await isRunning(pid)) && Date.now() < end;) await sleep(50);
    if (pid && (await isRunning(pid))) process.kill(pid, 'SIGTERM');
    await rm(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  });

  test('a sign-in, notifications, mail and failures leave no secret in standard output or error', async () => {
    // A wrong password, then the right one.
    await signIn(driver, { identifier: DIRECT.address, password: WRONG_PASSWORD });
    await waitForText(driver, '.error-text', 'E-Velto adresi veya şifre hatalı.');
    await waitForText(driver, 'button.login-submit', 'Giriş Yap');
    await signIn(driver, { identifier: DIRECT.address, password: DIRECT.password });
    await waitForScreen(driver, 'frame');
    const stored = JSON.parse(await readFile(join(home, ...DATA, 'session.json'), 'utf8'));
    assert.ok(stored.session && stored.device, JSON.stringify(Object.keys(stored)));
    Object.assign(secrets, { session: stored.session, device: stored.device });

    // The notifications view takes a token and goes live; a token of our own goes through the proxy, then expires.
    await openNotifications(driver);
    const token = await invoke(driver, 'api_post', { path: '/notify/token' });
    assert.equal(token.ok, true, JSON.stringify(token));
    secrets.bearer = token.value.accessToken;
    const unread = (t) =>
      invoke(driver, 'notify_request', { method: 'GET', path: '/v1/notifications/unread-count', token: t });
    assert.equal((await unread(secrets.bearer)).ok, true);
    await call('POST', '/__test/notify/expire-tokens', { address: DIRECT.address });
    assert.equal((await unread(secrets.bearer)).ok, false);
    assert.equal((await unread(`${secrets.bearer}x`)).ok, false);

    const sent = await invoke(driver, 'mail_send', {
      toEveltoAddresses: [DIRECT.address, 'kimse-yok@velto.example'],
      subject: 'Gizli test',
      body: `Parola: ${DIRECT.password}`,
      attachmentPaths: [],
    });
    assert.equal(sent.ok, true, JSON.stringify(sent));
    // Refused: a wrong current password, and a new one that is sent along.
    const change = await invoke(driver, 'api_patch', {
      path: '/account/password',
      body: { currentPassword: WRONG_PASSWORD, newPassword: NEW_PASSWORD },
    });
    assert.equal(change.ok, false, JSON.stringify(change));
    // The session ends elsewhere: the next call is refused and the cookie cleared.
    await endSessions(DIRECT.address);
    assert.equal((await invoke(driver, 'api_get', { path: '/auth/me' })).ok, false);
    await sleep(500);

    const output = await readFile(join(home, 'output.log'), 'utf8');
    const logs = (await filesUnder(home)).filter((f) => /\.log$|\/logs?\//i.test(f));
    const texts = { 'standard output and error': output };
    for (const file of logs) texts[file] = await readFile(file, 'utf8').catch(() => '');
    const looked = { ...secrets, password: DIRECT.password, wrongPassword: WRONG_PASSWORD, newPassword: NEW_PASSWORD };
    for (const [where, text] of Object.entries(texts)) {
      for (const [name, value] of Object.entries(looked)) {
        assert.ok(value.length >= 8, name);
        assert.ok(!text.includes(value), `the ${name} appears in ${where}`);
      }
    }
  });
});

// The settings view in the real program: pinning the status strip from here
// opens the strip window at the top of the screen, the dock-mode switch here
// turns it into the dock bar at once, unpinning closes it; a theme swatch
// recolours the page and a contact message reaches the support mailbox (a
// second one within a minute is refused).
// The steps build on each other, in order.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startApp, waitForPage } from '../support/app.mjs';
import { mailbox } from '../support/mail.mjs';
import { DIRECT, resetService } from '../support/service.mjs';
import { findByText, signIn, textOf, typeInto, waitForScreen, waitForText } from '../support/ui.mjs';

// Screenshots of the view at the smallest window size go here when set.
const SHOTS = process.env.VELTO_SHOTS_DIR;
const SUPPORT_MAILBOX = 'destek@velto.example';
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Until every animation that ends has ended (the endless ones keep running).
const SETTLED = `return document.getAnimations().every((a) =>
  a.playState !== 'running' || a.effect.getComputedTiming().iterations === Infinity)`;

const NAV = (label) => `[...document.querySelectorAll('.sidebar-nav-item')]
  .find((e) => e.querySelector('.sidebar-nav-label')?.firstChild?.textContent.trim() === ${JSON.stringify(label)})`;

// The settings row whose title reads arguments[0], and its control.
const ROW = `[...document.querySelectorAll('.settings-row')]
  .find((r) => r.querySelector('.settings-row-title')?.textContent.trim() === arguments[0])`;

/** Clicks the first element matching css with this text, once its entrance animation has ended. */
async function press(driver, css, text) {
  const element = await findByText(driver, css, text);
  await driver.wait(
    () => driver.executeScript('return arguments[0].getAnimations().every((a) => a.playState !== "running")', element),
    5000,
  );
  await element.click();
}

describe('the settings view', () => {
  let app, driver, main, ribbon;

  before(async () => {
    await resetService();
    app = await startApp();
    driver = app.driver;
    main = await driver.getWindowHandle();
    await signIn(driver, { identifier: DIRECT.address, password: DIRECT.password });
    await waitForScreen(driver, 'frame');
    await driver.executeScript(`${NAV('Ayarlar')}.click()`);
    await waitForText(driver, '.content-inner .view-toolbar h2', 'Ayarlar');
  });
  after(async () => {
    await app?.quit();
  });

  const pinLabel = () =>
    driver.executeScript(`return ${ROW}?.querySelector('button').textContent.trim()`, 'Ekranın üstüne sabitle');
  const setDockMode = async (on) => {
    await driver.switchTo().window(main);
    const toggle = await driver.executeScript(`return ${ROW}.querySelector('[role="switch"]')`, 'Dock Modu');
    if ((await toggle.getAttribute('aria-checked')) !== String(on)) await toggle.click();
    assert.equal(await toggle.getAttribute('aria-checked'), String(on));
    await driver.switchTo().window(ribbon);
  };

  test('names the version, this platform and the support address', async () => {
    const line = await driver.wait(async () => {
      const text = await driver.executeScript(
        `const card = [...document.querySelectorAll('section.card')].find((c) => c.querySelector('.section-title').textContent === 'Uygulama');
         return card.querySelector('.empty-state').textContent`,
      );
      return /^Velto Panel v\d/.test(text) && text;
    }, 10000);
    assert.match(line, /^Velto Panel v\d+\.\d+\.\d+ · Linux$/);
    assert.ok(
      await findByText(driver, 'p.empty-state', `Mesajın doğrudan Velto destek ekibine (${SUPPORT_MAILBOX}) iletilir.`),
    );
  });

  test('looks right at the smallest window size', { skip: !SHOTS && 'VELTO_SHOTS_DIR not set' }, async () => {
    // Asking for less than the minimum gives the minimum.
    await driver.manage().window().setRect({ width: 800, height: 500 });
    await pause(1000);
    for (const theme of ['blueprint', 'kagit', 'nova']) {
      await press(driver, '.theme-swatch-btn', { blueprint: 'Blueprint', kagit: 'Kağıt', nova: 'Nova' }[theme]);
      await driver.wait(
        () => driver.executeScript('return document.documentElement.dataset.theme === arguments[0]', theme),
        5000,
      );
      const [height, step] = await driver.executeScript(
        'const c = document.querySelector(".content"); return [c.scrollHeight, c.clientHeight - 80]',
      );
      for (let y = 0, shot = 1; y < height; y += step, shot++) {
        await driver.executeScript('document.querySelector(".content").scrollTop = arguments[0]', y);
        await driver.wait(() => driver.executeScript(SETTLED), 5000).catch(() => {});
        await pause(300);
        await writeFile(
          join(SHOTS, `settings-${theme}-${shot}.png`),
          Buffer.from(await driver.takeScreenshot(), 'base64'),
        );
      }
    }
    await driver.executeScript('document.querySelector(".content").scrollTop = 0');
    await press(driver, '.theme-swatch-btn', 'Blueprint');
  });

  test('a theme swatch recolours the page and is marked as the current one', async () => {
    await press(driver, '.theme-swatch-btn', 'Okyanus');
    await driver.wait(() => driver.executeScript('return document.documentElement.dataset.theme === "okyanus"'), 5000);
    assert.equal(await textOf(driver, '.theme-swatch-btn.active'), 'Okyanus');
    await press(driver, '.theme-swatch-btn', 'Blueprint');
    await driver.wait(
      () => driver.executeScript('return document.documentElement.dataset.theme === "blueprint"'),
      5000,
    );
  });

  test('pinning opens the strip window at the top of the screen with the live probe', async () => {
    assert.equal(await pinLabel(), 'Ekranın Üstüne Sabitle');
    await press(driver, '.settings-row button', 'Ekranın Üstüne Sabitle');
    await driver.wait(async () => (await driver.getAllWindowHandles()).length === 2, 10000, 'no strip window');
    await driver.wait(async () => (await pinLabel()) === 'Sabitlemeyi Kaldır', 5000, 'the button still offers the pin');
    ribbon = (await driver.getAllWindowHandles()).find((h) => h !== main);
    await driver.switchTo().window(ribbon);
    await waitForPage(driver);
    assert.equal(await driver.executeScript('return location.hash'), '#ribbon');
    assert.deepEqual(await driver.executeScript('return [screenY, innerHeight]'), [0, 30]);

    // The probe against the development service: online, with a latency and a speed.
    const items = () =>
      driver.executeScript(
        'return [...document.querySelector(".ribbon-set").querySelectorAll(".ribbon-item")].map((e) => e.textContent)',
      );
    /** @type {any} */ let texts;
    await driver
      .wait(
        async () =>
          (texts = await items()).includes('Velto API: çalışıyor') && !texts.includes('İndirme hızı: ölçülüyor…'),
        20000,
      )
      .catch((err) => assert.fail(`the probe did not end online: ${JSON.stringify(texts)} (${err.message})`));
    assert.ok(
      texts.some((t) => /^Gecikme: \d+ ms$/.test(t)),
      JSON.stringify(texts),
    );
    assert.ok(
      texts.some((t) => /^İndirme hızı: \d+(\.\d+)? Mbps$/.test(t)),
      JSON.stringify(texts),
    );
  });

  test('the dock-mode switch in the main window turns the strip into the dock bar and back at once', async () => {
    await setDockMode(true);
    await driver.wait(
      () => driver.executeScript('return !!document.querySelector(".dockbar") && !document.querySelector(".ribbon")'),
      2000,
      'no dock bar',
    );
    await setDockMode(false);
    await driver.wait(
      () => driver.executeScript('return !!document.querySelector(".ribbon") && !document.querySelector(".dockbar")'),
      2000,
      'the strip did not come back',
    );
  });

  test('unpinning closes the strip window and offers the pin again', async () => {
    await driver.switchTo().window(main);
    await press(driver, '.settings-row button', 'Sabitlemeyi Kaldır');
    await driver.wait(
      async () => (await driver.getAllWindowHandles()).length === 1,
      10000,
      'the strip window is still open',
    );
    await driver.wait(
      async () => (await pinLabel()) === 'Ekranın Üstüne Sabitle',
      5000,
      'the button still offers the unpin',
    );
  });

  test('a contact message reaches the support mailbox', async () => {
    const subject = `Ayarlar sınaması ${Date.now()}`;
    await typeInto(driver, '#contact-subject', `  ${subject} `);
    await typeInto(driver, '#contact-body', 'Merhaba, bu bir sınama mesajı.');
    await press(driver, '.settings-form button[type="submit"]', 'Gönder');
    await findByText(driver, '.settings-form .badge.success', 'Mesajın gönderildi');
    assert.equal(await driver.executeScript('return document.querySelector("#contact-subject").value'), '');
    // The back end marks the subject as coming from this program.
    const received = (await mailbox(SUPPORT_MAILBOX)).received.filter((m) => m.subject === `[Velto Panel] ${subject}`);
    assert.equal(received.length, 1, 'the support mailbox did not get the message once, trimmed');
    assert.match(JSON.stringify(received[0]), /Merhaba, bu bir sınama mesajı\./);
  });

  test('a second message within a minute is refused with the wait and keeps the typed text', async () => {
    await typeInto(driver, '#contact-subject', 'İkinci mesaj');
    await typeInto(driver, '#contact-body', 'Hemen ardından.');
    await press(driver, '.settings-form button[type="submit"]', 'Gönder');
    const error = await driver.wait(() => textOf(driver, '.settings-form .error-text'), 10000, 'no refusal shown');
    assert.match(error, /^Çok sık gönderim\. Lütfen \d+ saniye sonra tekrar dene\.$/);
    assert.equal(await driver.executeScript('return document.querySelector(".settings-form .badge")'), null);
    assert.deepEqual(
      await driver.executeScript(
        'return ["#contact-subject", "#contact-body"].map((s) => document.querySelector(s).value)',
      ),
      ['İkinci mesaj', 'Hemen ardından.'],
    );
  });
});

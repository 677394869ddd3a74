// What long content does to the frame, in a dark theme and the light one,
// painted without a GPU and composited: a compose form full of attachments
// keeps its message box and scrolls instead, long words from the service
// break inside their panes and rows, the scroll bars of the dialogs keep off
// their rounded corners, a press on the strip's text reaches the strip (which
// moves the window), and a select-all takes none of the program's own
// interface while a mail stays selectable.
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { Key } from 'selenium-webdriver';
import {
  closeDialog,
  scrollBarRows,
  selectAllOnDashboard,
  settle,
  showBlocked,
  showCompose,
  showLongMail,
  showLongNotification,
  showReleaseNotes,
  useTheme,
} from '../support/look.mjs';
import { setWindowSize, startSignedIn } from '../support/ui.mjs';

const SMALL = { width: 960, height: 640 };
const LARGE = { width: 1600, height: 1000 };
const THEMES = ['karbon', 'kagit'];
// The dialogs' corner radius (glass-strong): a bar reaching nearer to the
// card's top or bottom edge runs into the rounded corner.
const CORNER = 18;

/** Boxes of the elements named, relative to the viewport: {left, right, top, bottom, width, height}. */
const boxes = (driver, names) =>
  driver.executeScript(
    `const out = {};
     for (const [name, css] of Object.entries(arguments[0])) {
       const e = document.querySelector(css);
       if (!e) { out[name] = null; continue; }
       const r = e.getBoundingClientRect();
       out[name] = { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height,
         scrollWidth: e.scrollWidth, clientWidth: e.clientWidth };
     }
     return out;`,
    names,
  );

for (const mode of ['software', 'composited']) {
  describe(`long content, ${mode}`, () => {
    let home, app;
    before(async () => {
      home = await mkdtemp(join(tmpdir(), 'velto-e2e-overflow-'));
      if (mode === 'composited') await writeFile(join(home, 'rendering'), 'composited');
      app = await startSignedIn({ home });
    });
    after(async () => {
      await app?.quit();
      await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    });

    /** Runs `check` in every theme at `sizes`; all looks are seen before the test fails. */
    async function eachLook(sizes, check) {
      const failures = [];
      for (const theme of THEMES) {
        await useTheme(app.driver, theme);
        for (const size of sizes) {
          await setWindowSize(app.driver, size);
          const look = `${theme} ${size.width}x${size.height}`;
          const failure = await check(look);
          if (failure) failures.push(`${look}: ${failure}`);
        }
      }
      assert.deepEqual(failures, []);
    }

    test('the compose form with 3 and 6 attachments keeps its message box whole and scrolls, clear of its corners', async () => {
      const { driver } = app;
      await eachLook([SMALL], async (look) => {
        const wrong = [];
        for (const count of [3, 6]) {
          await showCompose(driver, count);
          await settle(driver);
          const b = await boxes(driver, {
            body: '#mail-body',
            attachments: '#mail-attachments-label',
            chips: '.compose-attachments',
            card: '.compose-card',
          });
          const scrolls = await driver.executeScript(
            "const c = document.querySelector('.compose-card'); return c.scrollHeight > c.clientHeight + 1",
          );
          console.log(`# ${look}, ${count} attachments: message box ${b.body.height} px, card scrolls: ${scrolls}`);
          // 4.5rem: a few lines of the message stay in sight.
          if (b.body.height < 71) wrong.push(`${count}: the message box is ${b.body.height} px high`);
          if (b.attachments.top < b.body.bottom || b.chips.top < b.body.bottom)
            wrong.push(`${count}: the attachments lie over the message box ${JSON.stringify(b)}`);
          if (count === 6) {
            const bar = await scrollBarRows(driver, '.compose-card');
            if (!scrolls || !bar) wrong.push(`${count}: the card does not scroll`);
            else if (bar.top < CORNER - 4 || bar.height - bar.bottom < CORNER - 4)
              wrong.push(`${count}: the scroll bar runs into the rounded corners ${JSON.stringify(bar)}`);
            else {
              await driver.executeScript(
                "const c = document.querySelector('.compose-card'); c.scrollTop = c.scrollHeight",
              );
              const end = await scrollBarRows(driver, '.compose-card');
              if (!end || end.height - end.bottom < CORNER - 4)
                wrong.push(
                  `${count}: scrolled to its end, the bar runs into the rounded corner ${JSON.stringify(end)}`,
                );
            }
          }
          await closeDialog(driver);
        }
        return wrong.join('; ');
      });
    });

    test('a long sender, subject and link break inside the reading pane', async () => {
      const { driver } = app;
      await eachLook([SMALL, LARGE], async () => {
        await showLongMail(driver);
        await settle(driver);
        const b = await boxes(driver, {
          pane: '.mail-detail',
          header: '.mail-detail-header',
          body: '.mail-detail-body',
        });
        if (b.pane.scrollWidth > b.pane.clientWidth + 1) return `the pane scrolls sideways ${JSON.stringify(b)}`;
        if (b.header.right > b.pane.right + 0.5 || b.body.right > b.pane.right + 0.5)
          return `the text runs out of the pane ${JSON.stringify(b)}`;
      });
    });

    test("a notification's long link breaks beside its buttons", async () => {
      const { driver } = app;
      await eachLook([SMALL, LARGE], async () => {
        await showLongNotification(driver);
        await settle(driver);
        const b = await driver.executeScript(`
          const row = [...document.querySelectorAll('.notif-row')].find((r) => r.querySelector('.notif-body')?.textContent.includes('https://'));
          const r = (e) => e.getBoundingClientRect();
          const body = row.querySelector('.notif-body');
          return { row: r(row).right, rowScroll: row.scrollWidth - row.clientWidth,
            body: r(body).right, bodyScroll: body.scrollWidth - body.clientWidth,
            actions: r(row.querySelector('.notif-actions')).left };`);
        if (b.body > b.actions + 0.5 || b.bodyScroll > 1 || b.rowScroll > 1)
          return `the link runs under the buttons or out of the row ${JSON.stringify(b)}`;
      });
    });

    test('a long blocked address breaks inside the dialog beside its button', async () => {
      const { driver } = app;
      await eachLook([SMALL], async () => {
        await showBlocked(driver);
        await settle(driver);
        const b = await driver.executeScript(`
          const row = document.querySelector('.blocked-list .linked-row');
          const r = (e) => e.getBoundingClientRect();
          return { name: r(row.firstElementChild).right, button: r(row.querySelector('button')).left,
            row: r(row).right, buttonRight: r(row.querySelector('button')).right,
            card: document.querySelector('.compose-card').scrollWidth - document.querySelector('.compose-card').clientWidth };`);
        await closeDialog(driver);
        if (b.name > b.button + 0.5 || b.buttonRight > b.row + 0.5 || b.card > 1)
          return `the address pushes past its row ${JSON.stringify(b)}`;
      });
    });

    test("the release notes' scroll bar keeps off the card's rounded corners", async () => {
      const { driver } = app;
      await eachLook([SMALL], async () => {
        await showReleaseNotes(driver);
        // Scrolled to the end: the thumb sits at the bottom, next to the corner.
        const bar = await scrollBarRows(driver, '.document-card');
        await closeDialog(driver);
        if (!bar) return 'the notes do not scroll';
        if (bar.top < CORNER - 4 || bar.height - bar.bottom < CORNER - 4)
          return `the scroll bar runs into the rounded corners ${JSON.stringify(bar)}`;
      });
    });

    test("a press on the strip's text reaches the strip, which moves the window", async () => {
      const hit = await app.driver.executeScript(`
        const strip = document.querySelector('.app-shell > .ribbon');
        if (!strip) return null;
        const s = strip.getBoundingClientRect();
        return [...strip.querySelectorAll('.ribbon-item')].map((item) => {
          const r = item.getBoundingClientRect();
          const x = r.left + r.width / 2, y = r.top + r.height / 2;
          if (x < s.left + 60 || x > s.right - 60) return null;
          return document.elementFromPoint(x, y)?.hasAttribute('data-velto-drag-region') ?? false;
        }).filter((onStrip) => onStrip !== null);`);
      assert.ok(hit && hit.length > 0, 'no strip text in sight');
      assert.ok(hit.every(Boolean), `presses on the strip's text land on the text: ${JSON.stringify(hit)}`);
    });

    test("Ctrl+A selects none of the program's own interface; a mail's text stays selectable", async () => {
      const { driver } = app;
      await setWindowSize(driver, SMALL);
      const selected = await selectAllOnDashboard(driver, Key);
      const chrome = await driver.executeScript(`return [...document.querySelectorAll(
        '.sidebar-nav-label, .view-hero-eyebrow, .section-title, .info-tile-label, .ribbon-item, button')]
        .map((e) => e.textContent.trim()).filter((t) => t.length > 3)`);
      assert.ok(chrome.length > 5, `no chrome found: ${chrome}`);
      assert.deepEqual(
        chrome.filter((text) => selected.includes(text)),
        [],
        `selected: ${JSON.stringify(selected.slice(0, 300))}`,
      );

      await showLongMail(driver);
      const body = await driver.executeScript(`const body = document.querySelector('.mail-detail-body');
        const range = document.createRange(); range.selectNodeContents(body);
        getSelection().removeAllRanges(); getSelection().addRange(range);
        return getSelection().toString();`);
      assert.match(body, /İyi çalışmalar\./);
      // A double click on a word of the body selects it, as a user copies it.
      const word = await driver.findElement({ css: '.mail-detail-body' });
      await driver.executeScript('getSelection().removeAllRanges()');
      await driver.actions().doubleClick(word).perform();
      assert.notEqual(await driver.executeScript('return getSelection().toString().trim()'), '');
    });
  });
}

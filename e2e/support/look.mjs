// Views with long service text, full dialogs and a select-all, set up the
// same way for the screen tests and for scripts/look-compare.sh, and what the
// screen (the X server's framebuffer) shows of them.
import { grabScreen } from '../../scripts/lib/screen.mjs';
import { op } from './app.mjs';
import { openCompose, openMail, pressButton, waitForList } from './mail.mjs';
import { openNotifications, pushNotification, rowTitled } from './notify.mjs';
import { call, DIRECT } from './service.mjs';
import { OWN_LABEL } from './ui.mjs';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A link and an address as a service may send them: one word, far wider than
// the narrowest pane.
const LONG_LINK = `https://indir.velto.example/paylasim/${'a1b2c3d4e5f6'.repeat(12)}?oturum=${'z9'.repeat(30)}`;
const LONG_SENDER = `${'cokuzunbirgonderenadi'.repeat(4)}@velto.example`;
// Its mail would go to SPAM once it were blocked: another one is.
const LONG_BLOCKED = `${'engellenenuzunadres'.repeat(4)}@velto.example`;
const LONG_SUBJECT = `Bağlantı: ${'Uzunkonubaşlığıboşluksuz'.repeat(3)}`;
const LONG_TITLE = 'Paylaşım bağlantısı hazır';

/** Clicks a sidebar section by its own label. */
export const clickNav = (driver, label) =>
  driver.executeScript(
    `const item = [...document.querySelectorAll('.sidebar-nav-item')].find((e) => (${OWN_LABEL})(e) === arguments[0]);
     item?.click();
     return !!item;`,
    label,
  );

/** Waits until nothing but endless motion runs. */
export async function settle(driver) {
  await driver
    .wait(
      () =>
        driver.executeScript(`return document.getAnimations().every((a) => a.playState !== 'running' ||
          a.effect?.getComputedTiming().iterations === Infinity)`),
      10000,
    )
    .catch(() => {});
  await pause(300);
}

/** Sets the theme and reloads the frame. */
export async function useTheme(driver, theme) {
  await driver.executeScript('localStorage.setItem("velto.theme", arguments[0])', theme);
  await driver.navigate().refresh();
  await driver.wait(() => driver.executeScript("return !!document.querySelector('.sidebar-nav-item')"), 15000);
}

/** The compose form over the mail view with `count` attachments, no field focused. */
export async function showCompose(driver, count) {
  await openMail(driver);
  await openCompose(driver);
  if (count > 0) {
    // Names as long as a user's own files may have: a chip to a row.
    const paths = Array.from(
      { length: count },
      (_, i) => `/tmp/2026-yillik-butce-raporu-ve-tum-ekleri-son-hali-onaylanmis-${i + 1}.pdf`,
    );
    await op(driver, 'e2e:answer_dialogs', { open: paths });
    await pressButton(driver, 'Dosya Ekle', '.compose-card');
    await driver.wait(
      () =>
        driver.executeScript(
          'return document.querySelectorAll(".compose-attachment-chip").length === arguments[0]',
          count,
        ),
      10000,
      `${count} attachment chips`,
    );
  }
  await driver.executeScript('document.activeElement?.blur()');
}

/** Closes an open compose or blocked-senders dialog by a press on its dim. */
export async function closeDialog(driver) {
  await driver.executeScript(
    "document.querySelector('.compose-overlay, .document-overlay')?.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))",
  );
  await driver.wait(
    () => driver.executeScript("return !document.querySelector('.compose-overlay, .document-overlay')"),
    5000,
    'the dialog did not close',
  );
}

/** A mail from a long address, with a long subject and a long link in its body, open in the reader. */
export async function showLongMail(driver) {
  await call('POST', '/__test/mail/receive', {
    address: DIRECT.address,
    from: LONG_SENDER,
    subject: LONG_SUBJECT,
    body: `Dosyan hazır:\n${LONG_LINK}\nİyi çalışmalar.`,
  });
  await openMail(driver);
  await waitForList(driver, (s) => s.subjects?.includes(LONG_SUBJECT), 'the long mail in the list');
  await driver.executeScript(
    `[...document.querySelectorAll('.mail-list-item')].find((e) => e.querySelector('.mail-item-subject').textContent.includes(arguments[0])).click()`,
    LONG_SUBJECT,
  );
  await driver.wait(
    () =>
      driver.executeScript(
        "return document.querySelector('.mail-detail-subject')?.textContent === arguments[0]",
        LONG_SUBJECT,
      ),
    15000,
    'the long mail in the reader',
  );
}

/** The blocked-senders dialog listing a long address. */
export async function showBlocked(driver) {
  // Blocked once for the account; a second look finds it blocked already.
  await call('POST', '/__test/mail/block', { address: DIRECT.address, sender: LONG_BLOCKED }).catch(() => {});
  await openMail(driver);
  await pressButton(driver, 'Engellenenler', '.view-toolbar');
  await driver.wait(
    () => driver.executeScript("return !!document.querySelector('.blocked-list .linked-row')"),
    15000,
    'the blocked list',
  );
}

/** A pushed notification whose body is a long link, in the notifications view. */
export async function showLongNotification(driver) {
  await openNotifications(driver);
  await pushNotification(DIRECT.address, { title: LONG_TITLE, body: `İndirmek için: ${LONG_LINK}` });
  await rowTitled(driver, LONG_TITLE);
  await driver.executeScript('document.querySelector(".content").scrollTop = 0');
}

/** The release notes over the settings view, scrolled to their end. */
export async function showReleaseNotes(driver) {
  await clickNav(driver, 'Ayarlar');
  await pressButton(driver, 'Sürüm Notları', '.content');
  await driver.wait(
    () => driver.executeScript("return !!document.querySelector('.document-card')"),
    10000,
    'the release notes',
  );
  await settle(driver);
  await driver.executeScript("const c = document.querySelector('.document-card'); c.scrollTop = c.scrollHeight");
}

/** The dashboard after Ctrl+A pressed with no field focused: the selected text. */
export async function selectAllOnDashboard(driver, Key) {
  await clickNav(driver, 'Panel');
  await driver.wait(
    () => driver.executeScript("return !!document.querySelector('.dashboard-hero')"),
    15000,
    'the dashboard',
  );
  await settle(driver);
  await driver.executeScript('document.activeElement?.blur(); getSelection().removeAllRanges()');
  await driver.actions().keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).perform();
  await pause(200);
  return driver.executeScript('return getSelection().toString()');
}

/**
 * Where the page's top-left corner is on the screen: a marker square the page
 * draws, found on the screen (the window's frame may lie around the page).
 */
async function pageOrigin(driver) {
  const [x, y, size] = [40, 40, 8];
  const guess = await driver.executeScript(
    `const [x, y, size] = arguments;
     const marker = document.createElement('div');
     marker.id = 'e2e-look-origin';
     marker.style.cssText = 'position:fixed;z-index:2147483647;background:#ff00ff;left:' + x + 'px;top:' + y +
       'px;width:' + size + 'px;height:' + size + 'px';
     document.body.append(marker);
     return { x: Math.max(0, screenX - 20), y: Math.max(0, screenY - 60) };`,
    x,
    y,
    size,
  );
  const area = { x: guess.x, y: guess.y, width: 200, height: 200 };
  let found = null;
  for (const end = Date.now() + 8000; !found && Date.now() < end; await pause(100)) {
    const image = grabScreen(area);
    for (let i = 0; i < image.data.length && !found; i += 4)
      if (image.data[i] > 247 && image.data[i + 1] < 8 && image.data[i + 2] > 247) {
        const at = i / 4;
        found = { x: area.x + (at % image.width) - x, y: area.y + Math.floor(at / image.width) - y };
      }
  }
  await driver.executeScript('document.getElementById("e2e-look-origin")?.remove()');
  if (!found) throw new Error('the page marker did not show on the screen');
  // Gone from the screen too before anything is grabbed.
  const spot = { x: found.x + x, y: found.y + y, width: size, height: size };
  for (const end = Date.now() + 5000; Date.now() < end; await pause(100)) {
    const image = grabScreen(spot);
    if (!(image.data[0] > 247 && image.data[1] < 8 && image.data[2] > 247)) break;
  }
  return found;
}

/** The window's page on screen, once it holds still (the screen trails the page). */
export async function grabPage(driver) {
  const origin = await pageOrigin(driver);
  const size = await driver.executeScript('return { width: innerWidth, height: innerHeight }');
  return grabStill({ ...origin, ...size });
}

/**
 * Where the scroll bar of the scrolled element `css` is drawn: the rows of its
 * bar's strip that change when the bar is taken away ({top, bottom} from the
 * element's top, and its height), or null when no bar is drawn.
 */
export async function scrollBarRows(driver, css) {
  const origin = await pageOrigin(driver);
  const box = await driver.executeScript(
    `const e = document.querySelector(arguments[0]); const r = e.getBoundingClientRect();
     const edge = parseFloat(getComputedStyle(e).borderRightWidth);
     return { x: Math.round(arguments[1].x + r.right - edge - 9), y: Math.round(arguments[1].y + r.top), width: 9, height: Math.floor(r.height) };`,
    css,
    origin,
  );
  const withBar = await grabStill(box);
  await driver.executeScript('document.querySelector(arguments[0]).style.overflowY = "hidden"', css);
  const without = await grabStill(box, withBar);
  await driver.executeScript('document.querySelector(arguments[0]).style.overflowY = ""', css);
  const changed = [];
  for (let y = 0; y < box.height; y++) {
    changed.push(false);
    for (let x = 0; x < box.width; x++) {
      const i = (y * box.width + x) * 4;
      if ([0, 1, 2].some((c) => Math.abs(withBar.data[i + c] - without.data[i + c]) > 3)) {
        changed[y] = true;
        break;
      }
    }
  }
  // The bar's thumb is the longest run of changed rows; composited, the
  // card's antialiased corner may change by a shade too, over a few rows.
  let best = null;
  for (let y = 0; y < changed.length; y++) {
    if (!changed[y]) continue;
    let end = y;
    while (end < changed.length && changed[end]) end++;
    if (!best || end - y > best.bottom - best.top) best = { top: y, bottom: end };
    y = end;
  }
  return best && best.bottom - best.top >= 16 ? { ...best, height: box.height } : null;
}

/** A grab of `rect` once it holds still (and, given `from`, once it differs from it). */
async function grabStill(rect, from) {
  let image = grabScreen(rect);
  for (const end = Date.now() + 8000; Date.now() < end;) {
    await pause(200);
    const next = grabScreen(rect);
    const still = next.data.equals(image.data);
    image = next;
    if (still && !(from && image.data.equals(from.data))) break;
  }
  return image;
}

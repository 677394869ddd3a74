// GTK's own popups over the page follow the panel's theme: the list the
// store's device select opens is drawn in the theme's surface with its accent
// on the chosen entry, in the light theme and a dark one, not in the desktop
// theme's white and blue. Read off the screen itself: the list is a window of
// its own that no page screenshot shows.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { grabScreen } from '../../scripts/lib/screen.mjs';
import { appPid } from '../support/app.mjs';
import { startSignedIn, waitForScreen } from '../support/ui.mjs';
import { waitForWindow, windowsOf } from '../support/x11.mjs';

// The strong glass surface laid over the theme's background (the list is
// opaque), and the accent the chosen entry is filled with.
const THEMES = [
  { theme: 'kagit', surface: [242, 238, 226], accent: [0xe2, 0x50, 0x2f] },
  { theme: 'karbon', surface: [30, 30, 34], accent: [0xe5, 0xe7, 0xeb] },
];

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const near = (a, b, by = 6) => a.every((v, i) => Math.abs(v - b[i]) <= by);

/** A window's place and size on the screen. */
function geometryOf(window) {
  const shell = execFileSync('xdotool', ['getwindowgeometry', '--shell', window], { encoding: 'utf8' });
  const value = (name) => Number(shell.match(new RegExp(`^${name}=(\\d+)`, 'm'))[1]);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

/**
 * The colours of an image, most frequent first: [[r, g, b], share].
 * @returns {Array<[number[], number]>}
 */
function colours(image) {
  const counts = new Map();
  for (let i = 0; i < image.data.length; i += 4) {
    const key = (image.data[i] << 16) | (image.data[i + 1] << 8) | image.data[i + 2];
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  const pixels = image.data.length / 4;
  return [...counts]
    .sort((a, b) => b[1] - a[1])
    .map(([key, n]) => /** @type {[number[], number]} */ ([[key >> 16, (key >> 8) & 0xff, key & 0xff], n / pixels]));
}

describe("the store's select list", () => {
  let app;
  before(async () => {
    app = await startSignedIn();
  });
  after(async () => {
    await app?.quit();
  });

  for (const { theme, surface, accent } of THEMES) {
    test(`opens in ${theme}'s surface with its accent on the chosen device`, async () => {
      const { driver } = app;
      await driver.executeScript('localStorage.setItem("velto.theme", arguments[0])', theme);
      await driver.navigate().refresh();
      await waitForScreen(driver, 'frame');
      await driver.executeScript(
        `[...document.querySelectorAll('.sidebar-nav-item')]
           .find((e) => e.querySelector('.sidebar-nav-label')?.firstChild?.textContent.trim() === 'Velto Agent').click()`,
      );
      const select = await driver.wait(
        () =>
          driver.executeScript(`const s = document.querySelector('select[aria-label="Kurulum cihazı"]');
            if (!s) return null;
            // A second entry besides the chosen one, which the pointer highlights.
            if (s.options.length < 2) s.add(new Option('İkinci cihaz', 'second'));
            const r = s.getBoundingClientRect();
            return { x: Math.round(screenX + r.left + r.width / 2), y: Math.round(screenY + r.top + r.height / 2) };`),
        15000,
        'the store shows no device select',
      );
      const pid = await appPid(app.home);
      const known = windowsOf(pid, '.', { visible: true });
      const main = windowsOf(pid, '^Velto Panel$', { visible: true })[0];
      execFileSync('xdotool', ['windowactivate', '--sync', main]);
      execFileSync('xdotool', ['mousemove', '--sync', String(select.x), String(select.y), 'click', '1']);
      const list = await waitForWindow(pid, '.', { visible: true, known });
      try {
        await pause(500); // drawn
        const box = geometryOf(list);
        const seen = colours(grabScreen({ x: box.x + 2, y: box.y + 2, width: box.width - 4, height: box.height - 4 }));
        const summary = JSON.stringify(seen.slice(0, 4).map(([c, part]) => [c, part.toFixed(2)]));
        // Two entries: the chosen one under the pointer, the other beside it.
        const share = (colour) => seen.filter(([c]) => near(c, colour)).reduce((sum, [, n]) => sum + n, 0);
        assert.ok(share(surface) > 0.2, `${theme}: too little of the surface ${surface} in the list: ${summary}`);
        assert.ok(share(accent) > 0.2, `${theme}: too little of the accent ${accent} in the list: ${summary}`);
      } finally {
        execFileSync('xdotool', ['key', 'Escape']);
        for (const end = Date.now() + 10000; windowsOf(pid, '.', { visible: true }).includes(list) && Date.now() < end;)
          await pause(100);
      }
    });
  }
});

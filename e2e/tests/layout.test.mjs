// The frame at the smallest window: everything in the sidebar stays inside
// its panel and the window, the sign-out button works, and the window's own
// buttons (native widgets over the page's top-left corner) sit in the strip
// the sidebar keeps free for them, in every theme.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { grabScreen } from '../../scripts/lib/screen.mjs';
import { appPid, startApp } from '../support/app.mjs';
import { DIRECT, resetService } from '../support/service.mjs';
import { clickByText, signIn, waitForScreen } from '../support/ui.mjs';
import { waitForWindow } from '../support/x11.mjs';

const MIN = { width: 960, height: 640 };
const THEMES = ['blueprint', 'nova', 'karbon', 'gunbatimi', 'okyanus', 'orman', 'kagit'];
// The window buttons' fill colours (close, minimise, maximise).
const BUTTONS = { close: [0xff, 0x5f, 0x57], minimize: [0xfe, 0xbc, 0x2e], maximize: [0x28, 0xc8, 0x40] };

const xdo = (...args) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();

function geometry(window) {
  const out = xdo('getwindowgeometry', '--shell', window);
  const value = (key) => Number(new RegExp(`^${key}=(\\d+)`, 'm').exec(out)[1]);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

const BOXES = `
  const box = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, right: r.right, bottom: r.bottom }; };
  const q = (s) => document.querySelector(s);
  const sidebar = q('aside.sidebar');
  return {
    viewport: { width: innerWidth, height: innerHeight },
    sidebar: box(sidebar),
    radius: parseFloat(getComputedStyle(sidebar).borderTopLeftRadius),
    brand: box(q('.sidebar-brand')),
    ribbon: q('.app-shell > .ribbon') && box(q('.app-shell > .ribbon')),
    nav: box(q('.sidebar-nav')),
    items: [...document.querySelectorAll('.sidebar-nav-item, .sidebar-footer > *')].map((e) => ({
      name: e.textContent.trim().slice(0, 20),
      ...box(e),
      // What the pointer would hit at the item's centre.
      onTop: e.contains(document.elementFromPoint((box(e).x + box(e).right) / 2, (box(e).y + box(e).bottom) / 2)),
    })),
  };`;

const inside = (inner, outer, margin = 0) =>
  inner.x >= outer.x + margin &&
  inner.y >= outer.y + margin &&
  inner.right <= outer.right - margin &&
  inner.bottom <= outer.bottom - margin;

// Where the page's top-left corner is on the screen: a marker square drawn
// by the page, found in a grab of the window (whose frame may add a border).
const MARKER = { x: 300, y: 300, size: 8, rgb: [0xff, 0x00, 0xff] };

function findColour(image, rgb) {
  let box = null;
  for (let y = 0; y < image.height; y++)
    for (let x = 0; x < image.width; x++) {
      const i = (y * image.width + x) * 4;
      if (rgb.every((v, c) => Math.abs(image.data[i + c] - v) <= 6)) {
        box = box
          ? { x: Math.min(box.x, x), y: Math.min(box.y, y), right: Math.max(box.right, x + 1), bottom: Math.max(box.bottom, y + 1) }
          : { x, y, right: x + 1, bottom: y + 1 };
      }
    }
  return box;
}

async function pageOrigin(driver, window) {
  const { x, y, size } = MARKER;
  await driver.executeAsyncScript(
    `const [x, y, size, done] = arguments;
     const marker = document.createElement('div');
     marker.id = 'e2e-origin';
     marker.style.cssText = 'position:fixed;z-index:2147483647;background:#ff00ff;left:' + x + 'px;top:' + y + 'px;width:' + size + 'px;height:' + size + 'px';
     document.body.appendChild(marker);
     requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 100)));`,
    x, y, size,
  );
  // A busy machine may put the frame on screen later than the page drew it.
  const win = geometry(window);
  let found;
  for (const end = Date.now() + 5000; ; await new Promise((resolve) => setTimeout(resolve, 100))) {
    found = findColour(grabScreen({ x: win.x, y: win.y, width: x + 60, height: y + 60 }), MARKER.rgb);
    if ((found && found.right - found.x === size && found.bottom - found.y === size) || Date.now() > end) break;
  }
  await driver.executeScript('document.getElementById("e2e-origin").remove()');
  assert.ok(found && found.right - found.x === size && found.bottom - found.y === size, `marker ${JSON.stringify(found)}`);
  return { x: win.x + found.x - x, y: win.y + found.y - y };
}

/**
 * Bounding boxes, in page coordinates, of the window buttons' fill colours in
 * the page's top-left corner above `bottom` (a theme's logo may hold the same
 * colours).
 */
async function findButtons(driver, window, bottom) {
  const origin = await pageOrigin(driver, window);
  // The buttons repaint after the marker's removal: wait until it is gone.
  const { x, y, size } = MARKER;
  for (const end = Date.now() + 5000; Date.now() < end; await new Promise((resolve) => setTimeout(resolve, 100)))
    if (!findColour(grabScreen({ x: origin.x + x, y: origin.y + y, width: size, height: size }), MARKER.rgb)) break;
  await new Promise((resolve) => setTimeout(resolve, 100));
  const image = grabScreen({ x: origin.x, y: origin.y, width: 140, height: Math.floor(bottom) });
  return Object.fromEntries(Object.entries(BUTTONS).map(([name, rgb]) => [name, findColour(image, rgb)]));
}

/** Whether a point lies inside a box with rounded corners of radius r, at least `margin` from its edge. */
function insideRounded([px, py], box, r, margin) {
  const b = { x: box.x + margin, y: box.y + margin, right: box.right - margin, bottom: box.bottom - margin };
  if (px < b.x || px > b.right || py < b.y || py > b.bottom) return false;
  const inner = Math.max(r - margin, 0);
  const cx = Math.min(Math.max(px, b.x + inner), b.right - inner);
  const cy = Math.min(Math.max(py, b.y + inner), b.bottom - inner);
  return Math.hypot(px - cx, py - cy) <= inner;
}

describe('the frame at the smallest window', () => {
  let app;
  let window;
  before(async () => {
    await resetService();
    app = await startApp();
    window = await waitForWindow(await appPid(app.home), '^Velto Panel$', { visible: true });
    await signIn(app.driver, { identifier: DIRECT.address, password: DIRECT.password });
    await waitForScreen(app.driver, 'frame');
    // Asking for less than the minimum gives the page the minimum.
    await app.driver.manage().window().setRect({ width: 800, height: 500 });
    let size;
    await app.driver
      .wait(async () => {
        size = await app.driver.executeScript('return { width: innerWidth, height: innerHeight }');
        return size.width === MIN.width && size.height === MIN.height;
      }, 5000)
      .catch(() => assert.fail(`the page is ${JSON.stringify(size)}, not the minimum ${JSON.stringify(MIN)}`));
    // The sidebar's entrance has ended.
    await app.driver.executeAsyncScript('const done = arguments[0]; setTimeout(done, 600)');
  });
  after(async () => {
    await app?.quit();
  });

  test('every sidebar item and the footer lie inside the panel, the panel inside the window', async () => {
    const layout = await app.driver.executeScript(BOXES);
    const view = { x: 0, y: 0, right: layout.viewport.width, bottom: layout.viewport.height };
    assert.ok(inside(layout.sidebar, view), `sidebar ${JSON.stringify(layout.sidebar)} leaves the window`);
    for (const item of layout.items) {
      assert.ok(inside(item, layout.sidebar, 1), `${item.name} ${JSON.stringify(item)} leaves the panel ${JSON.stringify(layout.sidebar)}`);
      assert.ok(item.onTop, `${item.name} is covered`);
    }
  });

  test('the window buttons sit in the panel\'s free top strip, clear of its corner, in every theme', async () => {
    const { driver } = app;
    for (const theme of THEMES) {
      await driver.executeScript('localStorage.setItem("velto.theme", arguments[0])', theme);
      await driver.navigate().refresh();
      await waitForScreen(driver, 'frame');
      await driver.executeAsyncScript('const done = arguments[0]; setTimeout(done, 800)');
      const layout = await driver.executeScript(BOXES);
      const buttons = await findButtons(driver, window, layout.brand.y);
      for (const [name, box] of Object.entries(buttons)) {
        assert.ok(box && box.right - box.x >= 8 && box.bottom - box.y >= 8, `${theme}: the ${name} button is not drawn: ${JSON.stringify(box)}`);
        if (layout.ribbon) {
          // The in-window strip starts right of the buttons; the panel starts below them.
          assert.ok(box.right + 4 <= layout.ribbon.x, `${theme}: the ${name} button ${JSON.stringify(box)} runs into the strip ${JSON.stringify(layout.ribbon)}`);
          assert.ok(box.bottom + 4 <= layout.sidebar.y, `${theme}: the ${name} button ${JSON.stringify(box)} runs into the panel ${JSON.stringify(layout.sidebar)}`);
          continue;
        }
        const corners = [[box.x, box.y], [box.right, box.y], [box.x, box.bottom], [box.right, box.bottom]];
        assert.ok(
          corners.every((p) => insideRounded(p, layout.sidebar, layout.radius, 3)),
          `${theme}: the ${name} button ${JSON.stringify(box)} crosses the panel's edge ${JSON.stringify(layout.sidebar)}`,
        );
        assert.ok(box.bottom + 4 <= layout.brand.y, `${theme}: the ${name} button ${JSON.stringify(box)} runs into the brand row ${JSON.stringify(layout.brand)}`);
      }
    }
  });

  test('the sign-out button signs out', async () => {
    await clickByText(app.driver, '.sidebar-footer button', 'Çıkış Yap');
    await waitForScreen(app.driver, 'login');
  });
});

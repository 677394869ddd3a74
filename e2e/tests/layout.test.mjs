// The frame at the smallest window: everything in the sidebar stays inside
// its panel and the window, the sign-out button works, and the window's own
// buttons (native widgets over the page's top-left corner) sit centred on the
// in-window strip, or without it in the strip the sidebar keeps free for
// them, in every theme. Then the frame at the smallest and a large window in
// a dark and the light theme: sidebar, selection bar and dashboard texts.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { grabScreen } from '../../scripts/lib/screen.mjs';
import { appPid, startApp } from '../support/app.mjs';
import { DIRECT, resetService } from '../support/service.mjs';
import { clickByText, OWN_LABEL, setWindowSize, signIn, startSignedIn, waitForScreen } from '../support/ui.mjs';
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
          ? {
              x: Math.min(box.x, x),
              y: Math.min(box.y, y),
              right: Math.max(box.right, x + 1),
              bottom: Math.max(box.bottom, y + 1),
            }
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
    x,
    y,
    size,
  );
  // A busy machine may put the frame on screen later than the page drew it.
  const win = geometry(window);
  let found;
  for (const end = Date.now() + 5000; ; await new Promise((resolve) => setTimeout(resolve, 100))) {
    found = findColour(grabScreen({ x: win.x, y: win.y, width: x + 60, height: y + 60 }), MARKER.rgb);
    if ((found && found.right - found.x === size && found.bottom - found.y === size) || Date.now() > end) break;
  }
  await driver.executeScript('document.getElementById("e2e-origin").remove()');
  assert.ok(
    found && found.right - found.x === size && found.bottom - found.y === size,
    `marker ${JSON.stringify(found)}`,
  );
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
/** @param {number[]} point */
function insideRounded(point, box, r, margin) {
  const [px, py] = point;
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
      assert.ok(
        inside(item, layout.sidebar, 1),
        `${item.name} ${JSON.stringify(item)} leaves the panel ${JSON.stringify(layout.sidebar)}`,
      );
      assert.ok(item.onTop, `${item.name} is covered`);
    }
  });

  test("the window buttons sit centred on the in-window strip, or without it in the panel's free top strip clear of its corner, in every theme", async () => {
    const { driver } = app;
    // Every theme with the in-window strip, then without it after a reload
    // that had it (the buttons go back into the panel's strip).
    for (const [theme, ribbonVisible] of [...THEMES.map((theme) => [theme, '1']), ['blueprint', '0'], ['kagit', '0']]) {
      await driver.executeScript(
        'localStorage.setItem("velto.theme", arguments[0]); localStorage.setItem("velto.ribbonVisible", arguments[1])',
        theme,
        ribbonVisible,
      );
      await driver.navigate().refresh();
      await waitForScreen(driver, 'frame');
      await driver.executeAsyncScript('const done = arguments[0]; setTimeout(done, 800)');
      const layout = await driver.executeScript(BOXES);
      assert.equal(!!layout.ribbon, ribbonVisible === '1', `${theme}: the in-window strip`);
      const buttons = await findButtons(driver, window, layout.brand.y);
      for (const [name, box] of Object.entries(buttons)) {
        assert.ok(
          box && box.right - box.x >= 8 && box.bottom - box.y >= 8,
          `${theme}: the ${name} button is not drawn: ${JSON.stringify(box)}`,
        );
        if (layout.ribbon) {
          // The in-window strip starts right of the buttons; the panel starts below them.
          assert.ok(
            box.right + 4 <= layout.ribbon.x,
            `${theme}: the ${name} button ${JSON.stringify(box)} runs into the strip ${JSON.stringify(layout.ribbon)}`,
          );
          assert.ok(
            box.bottom + 4 <= layout.sidebar.y,
            `${theme}: the ${name} button ${JSON.stringify(box)} runs into the panel ${JSON.stringify(layout.sidebar)}`,
          );
          // Centred on the strip's height, not across its lower edge.
          const offset = (box.y + box.bottom) / 2 - (layout.ribbon.y + layout.ribbon.bottom) / 2;
          assert.ok(
            Math.abs(offset) <= 1.5,
            `${theme}: the ${name} button ${JSON.stringify(box)} is ${offset} px off the strip's centre ${JSON.stringify(layout.ribbon)}`,
          );
          continue;
        }
        const corners = [
          [box.x, box.y],
          [box.right, box.y],
          [box.x, box.bottom],
          [box.right, box.bottom],
        ];
        assert.ok(
          corners.every((p) => insideRounded(p, layout.sidebar, layout.radius, 3)),
          `${theme}: the ${name} button ${JSON.stringify(box)} crosses the panel's edge ${JSON.stringify(layout.sidebar)}`,
        );
        assert.ok(
          box.bottom + 4 <= layout.brand.y,
          `${theme}: the ${name} button ${JSON.stringify(box)} runs into the brand row ${JSON.stringify(layout.brand)}`,
        );
      }
    }
  });

  test('the sign-out button signs out', async () => {
    await clickByText(app.driver, '.sidebar-footer button', 'Çıkış Yap');
    await waitForScreen(app.driver, 'login');
  });
});

// The frame as a user meets it, at the smallest window and a large one, in a
// dark theme and in the light one: nothing the user needs lies off screen,
// under something else or scrolled away, and ordinary texts keep their line.
const SIZES = [
  { width: 960, height: 640 },
  { width: 1600, height: 1000 },
];
// An address of about the longest ordinary length (32 characters), in wide letters.
const LONG_ORDINARY = 'mehmet.karaosmanog@velto.example';

// No entrance or other finite animation runs any more.
const SETTLED = `return document.getAnimations().every((a) => a.playState !== 'running' ||
  a.effect?.getComputedTiming().iterations === Infinity)`;

async function settle(driver) {
  // Long only on a busy machine, where the animations' frames come late.
  await driver.wait(() => driver.executeScript(SETTLED), 30000, 'the page kept moving');
}

async function openNav(driver, label) {
  await driver.executeScript(
    `[...document.querySelectorAll('.sidebar-nav-item')].find((item) => (${OWN_LABEL})(item) === arguments[0]).click()`,
    label,
  );
  await settle(driver);
}

// How many lines a text element's own text takes.
const LINES = `const lines = (e) => { const r = document.createRange(); r.selectNodeContents(e);
  return new Set([...r.getClientRects()].filter((b) => b.width > 0).map((b) => Math.round(b.top))).size; };`;

const SIDEBAR_STATE = () => `
  const box = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, right: r.right, bottom: r.bottom }; };
  const nav = document.querySelector('.sidebar-nav');
  const sidebar = box(document.querySelector('aside.sidebar'));
  const view = { x: 0, y: 0, right: innerWidth, bottom: innerHeight };
  return {
    scrolls: nav.scrollHeight > nav.clientHeight + 1,
    nav: box(nav),
    sidebar,
    view,
    items: [...document.querySelectorAll('.sidebar-nav-item, .sidebar-footer > *')].map((e) => {
      const b = box(e);
      const label = e.querySelector('.sidebar-nav-label');
      return { name: (label ? (${OWN_LABEL})(e) : e.textContent.trim()).slice(0, 24), active: e.classList.contains('active'), ...b,
        onTop: e.contains(document.elementFromPoint((b.x + b.right) / 2, (b.y + b.bottom) / 2)) };
    }),
  };`;

describe('the frame at the smallest and a large window, in Karbon and Kağıt', () => {
  let app;
  before(async () => {
    app = await startSignedIn();
  });
  after(async () => {
    await app?.quit();
  });

  /** Every theme and size in turn, on a freshly loaded frame at the dashboard. */
  async function eachLook(check) {
    const { driver } = app;
    for (const theme of ['karbon', 'kagit']) {
      await driver.executeScript('localStorage.setItem("velto.theme", arguments[0])', theme);
      await driver.navigate().refresh();
      await waitForScreen(driver, 'frame', 30000);
      for (const size of SIZES) {
        await setWindowSize(driver, size);
        await openNav(driver, 'Panel');
        await check(`${theme} ${size.width}×${size.height}`);
      }
    }
  }

  test("the sidebar fits without scrolling, every item and the open section's highlight in view", async () => {
    const { driver } = app;
    await eachLook(async (look) => {
      for (const section of ['Panel', 'Ayarlar']) {
        await openNav(driver, section);
        const state = await driver.executeScript(SIDEBAR_STATE());
        assert.equal(state.scrolls, false, `${look}: the navigation list scrolls`);
        assert.ok(
          inside(state.sidebar, state.view),
          `${look}: the sidebar ${JSON.stringify(state.sidebar)} leaves the window`,
        );
        const active = state.items.filter((item) => item.active);
        assert.deepEqual(
          active.map((item) => item.name),
          [section],
          `${look}: the active item`,
        );
        for (const item of state.items) {
          assert.ok(inside(item, state.sidebar, 1), `${look}: ${item.name} ${JSON.stringify(item)} leaves the panel`);
          assert.ok(item.onTop, `${look}: ${item.name} is covered`);
        }
        assert.ok(
          inside(active[0], state.nav),
          `${look}: the highlight of ${section} is cut by the list ${JSON.stringify(state.nav)}`,
        );
      }
    });
  });

  test("the notifications' selection bar floats at the window's bottom edge, centred and on top", async () => {
    const { driver } = app;
    await eachLook(async (look) => {
      await openNav(driver, 'Bildirimler');
      await clickByText(driver, '.notif-toolbar button', 'Seç');
      await driver.wait(
        () => driver.executeScript("return document.querySelectorAll('.notif-list > .notif-row').length >= 3"),
        10000,
      );
      await driver.executeScript(
        "[...document.querySelectorAll('.notif-list > .notif-row')].slice(0, 2).forEach((row) => row.click())",
      );
      await driver.wait(
        () =>
          driver.executeScript(
            "return document.querySelector('.notif-selection-bar span')?.textContent === '2 bildirim seçildi'",
          ),
        5000,
        `${look}: the selection bar did not count the rows`,
      );
      await settle(driver);
      const bar = await driver.executeScript(`
        const bar = document.querySelector('.notif-selection-bar');
        const r = bar.getBoundingClientRect();
        const button = [...bar.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Seçilenleri sil');
        const b = button.getBoundingClientRect();
        return { x: r.x, y: r.y, right: r.right, bottom: r.bottom, width: innerWidth, height: innerHeight,
          onTop: bar.contains(document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)),
          buttonOnTop: document.elementFromPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2) === button };`);
      const where = `${look}: the bar ${JSON.stringify(bar)}`;
      assert.ok(
        inside(bar, { x: 0, y: 0, right: bar.width, bottom: bar.height }, 1),
        `${where} lies outside the window`,
      );
      assert.ok(Math.abs(bar.height - bar.bottom - 24) <= 1.5, `${where} is not 24 px above the window's bottom`);
      assert.ok(Math.abs((bar.x + bar.right) / 2 - bar.width / 2) <= 1.5, `${where} is not centred in the window`);
      assert.ok(bar.onTop && bar.buttonOnTop, `${where} is covered`);
    });
  });

  test('an ordinary address keeps one line on the dashboard; the counters keep one height', async () => {
    const { driver } = app;
    await eachLook(async (look) => {
      await driver.wait(
        () =>
          driver.executeScript("return document.querySelectorAll('.dashboard-counters .info-tile-value').length >= 2"),
        10000,
      );
      await settle(driver);
      const read = () =>
        driver.executeScript(`${LINES}
          const tile = document.querySelector('.dashboard-address .info-tile-value');
          const identities = [...document.querySelectorAll('.dashboard-identity')];
          const pills = [...document.querySelectorAll('.dashboard-identity-type')];
          return {
            hero: lines(document.querySelector('.view-hero-title')),
            tile: lines(tile),
            identities: identities.map(lines),
            pillsWhole: pills.map((p) => p.scrollWidth <= p.clientWidth + 1 && p.getBoundingClientRect().right <= p.parentElement.getBoundingClientRect().right + 1),
            labels: [...document.querySelectorAll('.dashboard-counters .info-tile-label')].map(lines),
            values: [...document.querySelectorAll('.dashboard-counters .info-tile-value')].map((v) => Math.round(v.getBoundingClientRect().top)),
          };`);
      const shown = await read();
      assert.ok(shown.identities.length >= 1, `${look}: no linked identity`);
      assert.deepEqual(
        {
          hero: shown.hero,
          tile: shown.tile,
          identities: shown.identities,
          pills: shown.pillsWhole,
          labels: shown.labels,
        },
        {
          hero: 1,
          tile: 1,
          identities: shown.identities.map(() => 1),
          pills: shown.pillsWhole.map(() => true),
          labels: shown.labels.map(() => 1),
        },
        `${look}: the demo account's texts`,
      );
      assert.equal(new Set(shown.values).size, 1, `${look}: the counters' values sit at ${shown.values}`);
      // The same places holding an address of the longest ordinary length.
      await driver.executeScript(
        `for (const e of document.querySelectorAll('.view-hero-title, .dashboard-address .info-tile-value, .dashboard-identity'))
           e.textContent = arguments[0];`,
        LONG_ORDINARY,
      );
      const long = await read();
      assert.deepEqual(
        { hero: long.hero, tile: long.tile, identities: long.identities, pills: long.pillsWhole },
        { hero: 1, tile: 1, identities: long.identities.map(() => 1), pills: long.pillsWhole.map(() => true) },
        `${look}: ${LONG_ORDINARY}`,
      );
    });
  });
});

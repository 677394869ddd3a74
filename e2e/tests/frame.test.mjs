// The signed-in frame: its layout, switching sections, the boot splash before
// it, and the colour theme applied through the page's tokens and kept across
// reloads and restarts.
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import { afterEach, beforeEach, describe, test } from 'node:test';
import { startApp } from '../support/app.mjs';
import { DIRECT, resetService } from '../support/service.mjs';
import {
  OWN_LABEL,
  makeHome,
  navLabels,
  restartApp,
  screensOfReload,
  signIn,
  textOf,
  waitForScreen,
} from '../support/ui.mjs';

const activeLabels = (driver) => navLabels(driver, '.sidebar-nav-item.active');

// Background and text colours of two themes, as the style sheet defines them.
const THEMES = {
  blueprint: { bg: '#0b1d3a', text: '#eaf0fa' },
  okyanus: { bg: '#04222a', text: '#e6fbff' },
};

/** [r, g, b, a] with r, g, b in 0..255 from #rrggbb, rgb(), rgba() or color(srgb …). */
function rgba(css) {
  const hex = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(css.trim());
  if (hex) return [...hex.slice(1).map((h) => parseInt(h, 16)), 1];
  const srgb = /^color\(srgb\s+([\d.e-]+)\s+([\d.e-]+)\s+([\d.e-]+)(?:\s*\/\s*([\d.e-]+))?\)$/.exec(css.trim());
  if (srgb) return [...srgb.slice(1, 4).map((v) => Number(v) * 255), srgb[4] === undefined ? 1 : Number(srgb[4])];
  const rgb = /^rgba?\(\s*([\d.]+)[,\s]+([\d.]+)[,\s]+([\d.]+)(?:\s*[,/]\s*([\d.]+))?\s*\)$/.exec(css.trim());
  if (rgb) return [...rgb.slice(1, 4).map(Number), rgb[4] === undefined ? 1 : Number(rgb[4])];
  throw new Error(`unreadable colour ${css}`);
}

const sameColour = (actual, expected) => {
  const [a, e] = [rgba(actual), expected];
  return a.slice(0, 3).every((v, i) => Math.abs(v - e[i]) <= 1) && Math.abs(a[3] - e[3]) <= 0.01;
};

const THEME_STATE = `
  const root = document.documentElement;
  const shell = document.querySelector('.app-shell');
  return {
    attribute: root.getAttribute('data-theme'),
    stored: localStorage.getItem('velto.theme'),
    bgToken: getComputedStyle(root).getPropertyValue('--velto-bg').trim().toLowerCase(),
    bodyColour: getComputedStyle(document.body).color,
    shellBackground: shell ? getComputedStyle(shell).backgroundColor : null,
    // Without a GPU the backdrop is a bitmap under the page: its base, where
    // no glow reaches and between grid lines (bottom left).
    drawnBackground: (() => {
      const canvas = document.querySelector('.app-shell > canvas.app-backdrop');
      if (!canvas) return null;
      const y = innerHeight - (innerHeight % 36) - 18;
      const at = (v) => Math.round(v * devicePixelRatio);
      const [r, g, b, a] = canvas.getContext('2d').getImageData(at(18), at(y), 1, 1).data;
      return \`rgba(\${r}, \${g}, \${b}, \${a / 255})\`;
    })(),
  };`;

/**
 * Waits until the page shows the theme: the root's attribute, the stored key
 * and its background token, and unless `painted` is false also the colours of
 * the text and of the frame's backdrop.
 */
async function expectTheme(driver, key, { painted = true } = {}) {
  const { bg, text } = THEMES[key];
  let state;
  const shows = () =>
    state.attribute === key &&
    state.stored === key &&
    state.bgToken === bg &&
    (!painted ||
      (sameColour(state.bodyColour, rgba(text)) &&
        (state.drawnBackground !== null
          ? // Painted without a GPU, the page is opaque: the bitmap's base is the theme's background.
            sameColour(state.drawnBackground, rgba(bg))
          : // The frame lays the theme's background at 55% over the translucent window.
            state.shellBackground !== null && sameColour(state.shellBackground, [...rgba(bg).slice(0, 3), 0.55]))));
  // Colours ease into a new theme; wait for the end of the transition.
  await driver
    .wait(async () => ((state = await driver.executeScript(THEME_STATE)), shows()), 5000)
    .catch((err) => {
      throw new Error(`theme ${key} not shown: ${JSON.stringify(state)} (${err.message})`);
    });
}

const reload = async (driver) => {
  await driver.navigate().refresh();
  await waitForScreen(driver, 'frame');
};

describe('the signed-in frame', () => {
  let app;
  let home;
  beforeEach(async () => {
    await resetService();
    home = await makeHome();
    app = await startApp({ home });
    await signIn(app.driver, { identifier: DIRECT.address, password: DIRECT.password });
    await waitForScreen(app.driver, 'frame');
  });
  afterEach(async () => {
    await app?.quit();
    await rm(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  });

  test('the frame holds the sidebar and the content of the first section', async () => {
    const layout = await app.driver.executeScript(`
      const shell = document.querySelector('.app-shell');
      const body = shell?.querySelector(':scope > .shell-body');
      return {
        sidebar: !!body?.querySelector(':scope > aside.sidebar.glass'),
        content: !!body?.querySelector(':scope > main.content > .content-inner.view-transition'),
        active: document.querySelector('.sidebar-nav-item.active')?.getAttribute('aria-current'),
      };`);
    assert.deepEqual(layout, { sidebar: true, content: true, active: 'page' });
    assert.deepEqual(await activeLabels(app.driver), ['Panel']);
  });

  test('pressing sidebar items switches the active item and replaces the content', async () => {
    const { driver } = app;
    for (const label of ['Bildirimler', 'Velto Mail', 'Cihazlar', 'Velto Agent', 'Güvenlik', 'Ayarlar', 'Panel']) {
      // Mark the current content box: a switch must build a new one.
      await driver.executeScript('document.querySelector(".content-inner").dataset.e2eBefore = "1"');
      await driver.executeScript(
        `[...document.querySelectorAll('.sidebar-nav-item')].find((e) => (${OWN_LABEL})(e) === arguments[0]).click()`,
        label,
      );
      await driver.wait(async () => (await activeLabels(driver))[0] === label, 5000, `${label} did not become active`);
      await driver.wait(
        () =>
          driver.executeScript(`
            const boxes = document.querySelectorAll('main.content > .content-inner.view-transition');
            return boxes.length === 1 && boxes[0].dataset.e2eBefore === undefined && boxes[0].textContent.trim() !== '';`),
        5000,
        `the content did not change for ${label}`,
      );
      assert.deepEqual(await activeLabels(driver), [label]);
      assert.deepEqual(
        await driver.executeScript(`return [...document.querySelectorAll("[aria-current=page]")].map(${OWN_LABEL})`),
        [label],
      );
    }
  });

  test('the boot splash shows before the frame', async () => {
    const screens = await screensOfReload(app.driver, 'frame');
    assert.deepEqual(
      screens.filter((s) => s !== 'none'),
      ['splash', 'frame'],
      JSON.stringify(screens),
    );
  });

  test("the theme's tokens colour the page and the frame", async () => {
    await expectTheme(app.driver, 'blueprint');
    await app.driver.executeScript('localStorage.setItem("velto.theme", "okyanus")');
    await reload(app.driver);
    await expectTheme(app.driver, 'okyanus');
    // The brand line is the same in every theme.
    assert.equal(await textOf(app.driver, '.sidebar-brand-sub'), 'Blueprint');
  });

  test('a chosen theme survives a restart; a key that is no theme falls back to the default', async () => {
    await app.driver.executeScript('localStorage.setItem("velto.theme", "okyanus")');
    app = await restartApp(app);
    await waitForScreen(app.driver, 'frame');
    await expectTheme(app.driver, 'okyanus', { painted: false });

    await app.driver.executeScript('localStorage.setItem("velto.theme", "neon")');
    await reload(app.driver);
    await expectTheme(app.driver, 'blueprint', { painted: false });
  });
});

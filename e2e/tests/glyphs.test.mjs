// Symbols are drawn as glyphs, not as the missing-glyph box: the greeting's
// sun comes from the colour emoji font, the sidebar's symbols from any font
// that has them. Read from the pixels the page draws.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { boxOf, pixelsIn, screenshot } from '../support/screenshot.mjs';
import { startSignedIn } from '../support/ui.mjs';

// A saturated warm colour (the sun's yellow and orange); the page's own text
// and surfaces around the icon are pale or dark blue-grey.
const warm = ([r, g, b]) => r >= 170 && g >= 80 && r - b >= 120 && Math.max(r, g, b) - Math.min(r, g, b) >= 110;

// Draws the element's text and a code point that no font has side by side,
// in the element's font, size and colour on a plain black box; resolves to the
// two boxes.
const DRAW_BESIDE_MISSING = `
  const [css, done] = arguments;
  const source = getComputedStyle(document.querySelector(css));
  const stage = document.createElement('div');
  stage.setAttribute('data-e2e-stage', '');
  stage.style.cssText = 'position:fixed;left:400px;top:200px;z-index:2147483647;display:flex;gap:16px;padding:8px;background:#000';
  const spans = [document.querySelector(css).textContent, '\\u{10FFFD}'].map((text) => {
    const span = document.createElement('span');
    span.textContent = text;
    Object.assign(span.style, { font: source.font, color: source.color, lineHeight: '1.2' });
    stage.appendChild(span);
    return span;
  });
  document.body.appendChild(stage);
  document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => {
    done(spans.map((s) => { const r = s.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; }));
  })));`;

describe('glyphs', () => {
  let app;
  before(async () => {
    app = await startSignedIn();
    // Past the greeting's entrance, well before its fade-out.
    await app.driver.executeAsyncScript(
      'const done = arguments[0]; document.fonts.ready.then(() => setTimeout(done, 700))',
    );
  });
  after(async () => {
    await app?.quit();
  });

  test("the greeting's sun is drawn in colour", async () => {
    const box = await boxOf(app.driver, '.greeting-toast-icon');
    assert.ok(box && box.width > 0, 'no greeting icon');
    const pixels = pixelsIn(await screenshot(app.driver), box);
    const coloured = pixels.filter(warm).length;
    assert.ok(
      coloured >= pixels.length * 0.1,
      `${coloured} of ${pixels.length} pixels of ${JSON.stringify(box)} are yellow or orange`,
    );
  });

  test("the sidebar's symbols differ from the missing-glyph box", async () => {
    const { driver } = app;
    const symbols = await driver.executeScript(
      'return [...document.querySelectorAll(".sidebar-nav-icon")].map((e) => e.textContent)',
    );
    assert.equal(symbols.length, 7);
    for (const [i, symbol] of symbols.entries()) {
      const [glyphBox, missingBox] = await driver.executeAsyncScript(
        DRAW_BESIDE_MISSING,
        `.sidebar-nav-item:nth-child(${i + 1}) .sidebar-nav-icon`,
      );
      const image = await screenshot(driver);
      await driver.executeScript('document.querySelector("[data-e2e-stage]").remove()');
      // The same whole-pixel grid over both drawings.
      const size = {
        width: Math.floor(Math.min(glyphBox.width, missingBox.width)),
        height: Math.floor(Math.min(glyphBox.height, missingBox.height)),
      };
      const grid = (b) => pixelsIn(image, { x: Math.round(b.x), y: Math.round(b.y), ...size });
      const [glyph, missing] = [grid(glyphBox), grid(missingBox)];
      let differing = 0;
      for (let p = 0; p < glyph.length; p++) if (glyph[p].some((v, c) => Math.abs(v - missing[p][c]) > 60)) differing++;
      assert.ok(
        differing >= glyph.length * 0.05,
        `${JSON.stringify(symbol)} looks like the missing-glyph box (${differing} of ${glyph.length} pixels differ)`,
      );
    }
  });
});

// What a page draws: the driver's screenshot of the window's page, decoded,
// and the pixels of one element's box (the screen as a whole, native widgets
// included: scripts/lib/screen.mjs).
import { PNG } from 'pngjs';

/** The page as drawn: { width, height, data } with RGBA bytes. */
export async function screenshot(driver) {
  return PNG.sync.read(Buffer.from(await driver.takeScreenshot(), 'base64'));
}

/** The element's box in CSS pixels (the windows are not scaled). */
export const boxOf = (driver, css) =>
  driver.executeScript(
    `const e = document.querySelector(arguments[0]);
     if (!e) return null;
     const r = e.getBoundingClientRect();
     return { x: r.x, y: r.y, width: r.width, height: r.height };`,
    css,
  );

/** The [r, g, b] pixels of a box of the image (whole pixels inside it). */
export function pixelsIn(image, box) {
  const pixels = [];
  const x0 = Math.max(0, Math.ceil(box.x));
  const y0 = Math.max(0, Math.ceil(box.y));
  const x1 = Math.min(image.width, Math.floor(box.x + box.width));
  const y1 = Math.min(image.height, Math.floor(box.y + box.height));
  for (let y = y0; y < y1; y++)
    for (let x = x0; x < x1; x++) {
      const i = (y * image.width + x) * 4;
      pixels.push([image.data[i], image.data[i + 1], image.data[i + 2]]);
    }
  return pixels;
}

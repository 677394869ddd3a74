// The private X server's screen as drawn: sandbox.sh starts Xvfb with its
// framebuffer in a memory-mapped XWD file (VELTO_SCREEN_FILE), so reading that
// file is a real screenshot, window backgrounds and a compositor's output
// included. A web view's own snapshot (WebDriver's screenshot) shows only what
// the page paints.
import { closeSync, openSync, readSync } from 'node:fs';
import { PNG } from 'pngjs';

const HEADER_FIELDS = 25; // 32-bit big-endian words of the XWD header

function screenFile() {
  const file = process.env.VELTO_SCREEN_FILE;
  if (!file) throw new Error('VELTO_SCREEN_FILE is not set: run under scripts/lib/sandbox.sh');
  return file;
}

function readAt(fd, position, length) {
  const buffer = Buffer.alloc(length);
  let done = 0;
  while (done < length) {
    const n = readSync(fd, buffer, done, length - done, position + done);
    if (n === 0) break;
    done += n;
  }
  return buffer;
}

/** The layout of the screen file (Xvfb writes a 32-bit TrueColor ZPixmap). */
function layoutOf(fd) {
  const header = readAt(fd, 0, HEADER_FIELDS * 4);
  const word = (i) => header.readUInt32BE(i * 4);
  const layout = {
    headerSize: word(0),
    width: word(4),
    height: word(5),
    lsbFirst: word(7) === 0,
    bitsPerPixel: word(11),
    bytesPerLine: word(12),
    colours: word(19),
  };
  if (word(2) !== 2 || layout.bitsPerPixel !== 32 || word(13) !== 4) throw new Error('unexpected screen file layout');
  layout.pixelsAt = layout.headerSize + layout.colours * 12;
  return layout;
}

/**
 * The screen file kept open for repeated grabs (a benchmark polls it while a
 * program starts). grab(rect) gives the pixels of a rectangle of the screen
 * (the whole screen by default), clipped to it: { x, y, width, height, data }
 * with RGBA bytes, like a decoded PNG.
 */
export function openScreen() {
  const fd = openSync(screenFile(), 'r');
  const layout = layoutOf(fd);
  return {
    width: layout.width,
    height: layout.height,
    grab(rect) {
      const x = Math.max(0, Math.floor(rect?.x ?? 0));
      const y = Math.max(0, Math.floor(rect?.y ?? 0));
      const width = Math.min(layout.width - x, Math.ceil(rect?.width ?? layout.width));
      const height = Math.min(layout.height - y, Math.ceil(rect?.height ?? layout.height));
      if (width <= 0 || height <= 0) return { x, y, width: 0, height: 0, data: Buffer.alloc(0) };
      const data = Buffer.alloc(width * height * 4);
      for (let row = 0; row < height; row++) {
        const line = readAt(fd, layout.pixelsAt + (y + row) * layout.bytesPerLine + x * 4, width * 4);
        for (let col = 0; col < width; col++) {
          const value = layout.lsbFirst ? line.readUInt32LE(col * 4) : line.readUInt32BE(col * 4);
          const at = (row * width + col) * 4;
          data[at] = (value >>> 16) & 0xff;
          data[at + 1] = (value >>> 8) & 0xff;
          data[at + 2] = value & 0xff;
          data[at + 3] = 0xff;
        }
      }
      return { x, y, width, height, data };
    },
    close: () => closeSync(fd),
  };
}

/** One grab of the screen (see openScreen). */
export function grabScreen(rect) {
  const screen = openScreen();
  try {
    return screen.grab(rect);
  } finally {
    screen.close();
  }
}

/** The [r, g, b] of a screen point within a grabbed image (screen coordinates). */
export function pixelAt(image, x, y) {
  const col = Math.round(x) - image.x;
  const row = Math.round(y) - image.y;
  if (col < 0 || row < 0 || col >= image.width || row >= image.height)
    throw new Error(`point ${x},${y} lies outside the grabbed image`);
  const at = (row * image.width + col) * 4;
  return [image.data[at], image.data[at + 1], image.data[at + 2]];
}

/** A grabbed image as PNG bytes, to look at. */
export function toPng(image) {
  const png = new PNG({ width: image.width, height: image.height });
  image.data.copy(png.data);
  return PNG.sync.write(png);
}

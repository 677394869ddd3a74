// The pictures of scripts/look-compare.sh, taken from the screen as drawn
// (the X server's framebuffer) while the real program runs against the
// development service; run through e2e/run.sh.
import { copyFile, mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { PNG } from 'pngjs';
import { Key } from 'selenium-webdriver';
import {
  closeDialog,
  grabPage,
  selectAllOnDashboard,
  settle,
  showBlocked,
  showCompose,
  showLongMail,
  showLongNotification,
  showReleaseNotes,
  useTheme,
} from '../e2e/support/look.mjs';
import { setWindowSize, startSignedIn } from '../e2e/support/ui.mjs';

const OUT = process.env.VELTO_LOOK_OUT;
if (!OUT) throw new Error('VELTO_LOOK_OUT is not set: run scripts/look-compare.sh');
const BEFORE = process.env.VELTO_LOOK_BEFORE;

// Each scene leaves the view as it should be pictured and says how to close it.
const SCENES = {
  'compose-3': async (driver) => (await showCompose(driver, 3), closeDialog),
  'compose-6': async (driver) => (await showCompose(driver, 6), closeDialog),
  'compose-6-end': async (driver) => {
    await showCompose(driver, 6);
    await driver.executeScript("const c = document.querySelector('.compose-card'); c.scrollTop = c.scrollHeight");
    return closeDialog;
  },
  blocked: async (driver) => (await showBlocked(driver), closeDialog),
  'mail-long': async (driver) => (await showLongMail(driver), null),
  'notification-long': async (driver) => (await showLongNotification(driver), null),
  'release-notes-end': async (driver) => (await showReleaseNotes(driver), closeDialog),
  'select-all': async (driver) => {
    await selectAllOnDashboard(driver, Key);
    return async (d) => d.executeScript('getSelection().removeAllRanges()');
  },
};

/** The pictures of one program: {name: image}. */
async function pictures(binary, mode) {
  const home = await mkdtemp(join(tmpdir(), 'velto-look-'));
  if (mode === 'composited') await writeFile(join(home, 'rendering'), 'composited');
  if (binary) await copyFile(binary, join(home, 'velto-panel-e2e'));
  const app = await startSignedIn({ home });
  const out = {};
  try {
    const { driver } = app;
    for (const theme of ['karbon', 'kagit']) {
      await useTheme(driver, theme);
      await setWindowSize(driver, { width: 960, height: 640 });
      for (const [scene, show] of Object.entries(SCENES)) {
        const close = await show(driver);
        await settle(driver);
        out[`${scene}-${theme}`] = await grabPage(driver);
        if (close) await close(driver);
      }
    }
  } finally {
    await app.quit();
    await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
  return out;
}

/** Images side by side with a gap, as PNG bytes. */
function beside(images) {
  const gap = 12;
  const width = images.reduce((sum, image) => sum + image.width, 0) + gap * (images.length - 1);
  const height = Math.max(...images.map((image) => image.height));
  const png = new PNG({ width, height });
  png.data.fill(255);
  let left = 0;
  for (const image of images) {
    for (let y = 0; y < image.height; y++)
      image.data.copy(png.data, (y * width + left) * 4, y * image.width * 4, (y + 1) * image.width * 4);
    left += image.width + gap;
  }
  return PNG.sync.write(png);
}

test('look comparison pictures', { timeout: 900000 }, async () => {
  await mkdir(OUT, { recursive: true });
  for (const mode of ['software', 'composited']) {
    const before = BEFORE ? await pictures(BEFORE, mode) : null;
    const after = await pictures(null, mode);
    for (const [name, image] of Object.entries(after)) {
      const file = join(OUT, `${name}-${mode}.png`);
      await writeFile(file, beside(before?.[name] ? [before[name], image] : [image]));
      console.log(`wrote ${file}${before ? ' (before | after)' : ''}`);
    }
  }
});

// The pinned status strip: its window across the top of the screen, the
// strip's items, the switch to the dock bar made in the main window, and its
// cost while nothing changes (it stays on screen all day).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile, readdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { appPid, op, startApp, waitForPage } from '../support/app.mjs';
import { resetService } from '../support/service.mjs';

const THEMES = ['blueprint', 'nova', 'karbon', 'gunbatimi', 'okyanus', 'orman', 'kagit'];
const TICKS = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());
// Screenshots of the strip and the dock bar in every theme go here when set.
const SHOTS = process.env.VELTO_SHOTS_DIR;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** CPU ticks of the program and every process below it (reaped children included). */
async function treeTicks(root) {
  const table = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      table.set(Number(entry), { ppid: Number(fields[1]), ticks: [11, 12, 13, 14].reduce((s, i) => s + Number(fields[i]), 0) });
    } catch {}
  }
  let sum = 0;
  const queue = [root];
  const seen = new Set();
  while (queue.length) {
    const pid = queue.shift();
    if (seen.has(pid) || !table.has(pid)) continue;
    seen.add(pid);
    sum += table.get(pid).ticks;
    for (const [child, p] of table) if (p.ppid === pid) queue.push(child);
  }
  return sum;
}

/** CPU of the program's tree over `ms`, as % of one core. */
async function cpuOver(pid, ms) {
  const t0 = performance.now();
  const before = await treeTicks(pid);
  await pause(ms);
  const used = (await treeTicks(pid)) - before;
  return (100 * used) / TICKS / ((performance.now() - t0) / 1000);
}

describe('the pinned status strip', () => {
  let app, driver, main, strip, pid;

  before(async () => {
    await resetService();
    app = await startApp();
    driver = app.driver;
    pid = await appPid(app.home);
    main = await driver.getWindowHandle();
  });
  after(async () => {
    await app?.quit();
  });

  /** A preference set in the main window, as its settings view would. */
  async function setInMain(key, value) {
    await driver.switchTo().window(main);
    await driver.executeScript('localStorage.setItem(arguments[0], arguments[1])', key, value);
    await driver.switchTo().window(strip);
  }

  let floor;
  test('opens across the top of the screen, 30 px high, and shows the live items', async () => {
    // The program's own floor first: the main window alone, resting.
    await pause(10000);
    floor = await cpuOver(pid, 20000);
    assert.equal((await op(driver, 'e2e:ribbon', { action: 'open' })).ok, true);
    await driver.wait(async () => (await driver.getAllWindowHandles()).length === 2, 10000);
    strip = (await driver.getAllWindowHandles()).find((h) => h !== main);
    await driver.switchTo().window(strip);
    await waitForPage(driver);
    assert.equal(await driver.executeScript('return location.hash'), '#ribbon');
    assert.deepEqual(await driver.executeScript('return [innerHeight, screenY]'), [30, 0]);

    // The first probe ends (online or not): the connection item leaves its checking look.
    await driver.wait(
      () => driver.executeScript('return !document.querySelector(".ribbon-set .ribbon-item").classList.contains("warn")'),
      20000,
      'the first probe did not end',
    );
    const texts = await driver.executeScript(
      'return [...document.querySelector(".ribbon-set").querySelectorAll(".ribbon-item")].map((e) => e.textContent)',
    );
    assert.match(texts.at(-1), /^Velto Panel v\d+\.\d+\.\d+/);
    assert.match(texts[1], /^Velto API: (çalışıyor|erişilemiyor)$/);
    assert.equal(await driver.executeScript('return document.querySelectorAll(".ribbon-track > .ribbon-set").length'), 2);
    // The marquee only moves the track: a transform animation, 34 s, endless.
    assert.deepEqual(
      await driver.executeScript(`const s = getComputedStyle(document.querySelector(".ribbon-track"));
        return [s.animationName, s.animationDuration, s.animationIterationCount, s.willChange]`),
      ['ribbon-scroll', '34s', 'infinite', 'transform'],
    );
  });

  test('looks right in every theme, as strip and as dock bar', async () => {
    for (const dock of ['0', '1']) {
      await setInMain('velto.dockMode', dock);
      const root = dock === '1' ? '.ribbon-window > .dockbar' : '.ribbon-window > .ribbon';
      await driver.wait(() => driver.executeScript('return !!document.querySelector(arguments[0])', root), 5000, `no ${root}`);
      for (const theme of THEMES) {
        await setInMain('velto.theme', theme);
        await driver.wait(() => driver.executeScript('return document.documentElement.dataset.theme === arguments[0]', theme), 5000);
        if (SHOTS) {
          await pause(400);
          await writeFile(join(SHOTS, `${dock === '1' ? 'dock' : 'strip'}-${theme}.png`), Buffer.from(await driver.takeScreenshot(), 'base64'));
        }
      }
    }
    await setInMain('velto.theme', 'blueprint');
  });

  test('switches to the dock bar and back at once when the main window changes dock mode', async () => {
    await setInMain('velto.dockMode', '1');
    await driver.wait(() => driver.executeScript('return !!document.querySelector(".dockbar") && !document.querySelector(".ribbon")'), 5000);
    const clock = () => driver.executeScript('return document.querySelector(".dockbar-items").lastElementChild.textContent');
    const first = await clock();
    assert.match(first, /^\d\d:\d\d:\d\d$/);
    await driver.wait(async () => (await clock()) !== first, 3000, 'the clock does not tick');
    await setInMain('velto.dockMode', '0');
    await driver.wait(() => driver.executeScript('return !!document.querySelector(".ribbon") && !document.querySelector(".dockbar")'), 5000);
  });

  test('costs at most 1 % of one core while its figures stay unchanged', async () => {
    // Nobody touches either window, so both rest (their endless motion
    // paused); the 20 s span holds at most one probe.
    await driver.switchTo().window(strip);
    await pause(3000);
    const cpu = await cpuOver(pid, 20000);
    console.log(`# program and its web processes: ${floor.toFixed(2)} % with the main window alone, ${cpu.toFixed(2)} % with the strip pinned`);
    assert.ok(cpu - floor <= 1, `the strip adds ${(cpu - floor).toFixed(2)} % of one core`);
  });

  test('unpinning closes the strip window', async () => {
    await driver.switchTo().window(main);
    assert.equal((await op(driver, 'e2e:ribbon', { action: 'close' })).ok, true);
    await driver.wait(async () => (await driver.getAllWindowHandles()).length === 1, 10000);
  });
});

// Mail view benchmark: the real program signed in as the demo user, a folder
// holding 2,000 messages (filled through the service's test control), and the
// time from choosing that folder's tab to its list on screen.
//
// Each run starts on INBOX (its demo list on screen, nothing selected), then
// the page clicks the tab itself, so the clock starts in the page at the click:
//   dom     the list is in the document: the first entry is the folder's newest
//           message and the tab is active (a MutationObserver);
//   shown   the first frame after that: a requestAnimationFrame callback after
//           the DOM change, then a message posted from it runs, which happens
//           once that frame's rendering update (style, layout, the layer tree
//           handed to the compositor) is done in the page.
// "On screen" is `shown`: rasterising and compositing follow off the page's
// main thread, so it is a lower bound for pixels on the display.
//
// Figures: median, min and max over the runs, for a received folder (SPAM)
// and for SENT with 2,000 messages each, the frame rate while SENT's list
// scrolls (100 and 600 px a frame, as far as 120 frames go), and for TRASH with the demo's few
// messages as a yardstick; then a frame with nothing changed, and the list
// request alone (api_get from the page), to tell the request and the frame
// from the rendering of the list. Page clock: 1 ms. The machine's load moves
// these figures a lot; quote the load with them.
import { cpus, loadavg } from 'node:os';
import { startApp } from '../../e2e/support/app.mjs';
import { fillFolder, mailbox, openMail, waitForList } from '../../e2e/support/mail.mjs';
import { DIRECT, resetService } from '../../e2e/support/service.mjs';
import { signIn, waitForScreen } from '../../e2e/support/ui.mjs';
import { scrollFrames, scrollLine } from '../lib/scroll.mjs';

const COUNT = Number(process.env.BENCH_MAIL_COUNT ?? 2000);
const RUNS = Number(process.env.BENCH_RUNS ?? 15);
const SUBJECT = 'Toplu mesaj';

// The list request alone, as the view makes it (api_get through the bridge),
// from the call to the parsed answer in the page; the bridge object is frozen,
// so the view's own request cannot be timed from outside.
const BRIDGE_GET = `
  const [path, done] = arguments;
  const t0 = performance.now();
  window.__VELTO_IPC__.invoke('api_get', { path }).then(
    (answer) => done({ ms: performance.now() - t0, entries: answer.length, bytes: JSON.stringify(answer).length }),
    (error) => done({ error: String(error) }));`;

// The cost of a frame by itself: from now to the same rAF-then-message point,
// with nothing changed in the document.
const IDLE_FRAME = `
  const done = arguments[0];
  const t0 = performance.now();
  requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => done(performance.now() - t0);
    channel.port2.postMessage(null);
  });`;

// One run: click the tab labelled arguments[0], wait for arguments[1] as the
// first subject, report the three times relative to the click.
const MEASURE = `
  const [label, newest, done] = arguments;
  const tab = [...document.querySelectorAll('.mail-folder-tab')].find((t) => t.firstChild.textContent === label);
  const scroll = () => document.querySelector('.mail-list-scroll');
  const arrived = () => tab.classList.contains('active') &&
    scroll()?.querySelector('.mail-list-item .mail-item-subject')?.textContent.replace(/^★ /, '') === newest;
  let dom = null;
  const finish = () => {
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        const shown = performance.now();
        done({
          dom: dom - t0,
          shown: shown - t0,
          entries: scroll().querySelectorAll('.mail-list-item').length,
          scrollHeight: scroll().scrollHeight,
        });
      };
      channel.port2.postMessage(null);
    });
  };
  const observer = new MutationObserver(() => {
    if (dom === null && arrived()) {
      dom = performance.now();
      observer.disconnect();
      finish();
    }
  });
  observer.observe(document.querySelector('.mail-shell'), { childList: true, subtree: true, characterData: true, attributes: true });
  const t0 = performance.now();
  tab.click();`;

const median = (values) => {
  const sorted = [...values].sort((x, y) => x - y);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (v) => (v === null || v === undefined ? 'n/a' : `${v.toFixed(0)} ms`);

async function measureFolder(driver, label, runs, newest = `${SUBJECT} ${COUNT}`) {
  const results = [];
  for (let run = 0; run < runs; run++) {
    // Back to INBOX with its list on screen before each run.
    await driver.executeScript(
      `[...document.querySelectorAll('.mail-folder-tab')].find((t) => t.firstChild.textContent === 'Gelen Kutusu').click()`,
    );
    await waitForList(
      driver,
      (s) => s.folder === 'Gelen Kutusu' && s.subjects !== null && !s.subjects[0]?.startsWith(SUBJECT),
      'INBOX',
    );
    await new Promise((resolve) => setTimeout(resolve, 300));
    results.push(await driver.executeAsyncScript(MEASURE, label, newest));
  }
  return results;
}

function report(label, results) {
  const line = (name, values) =>
    values.some((v) => v === null)
      ? `  ${name.padEnd(8)} n/a`
      : `  ${name.padEnd(8)} median ${ms(median(values)).padStart(7)}  min ${ms(Math.min(...values)).padStart(7)}  max ${ms(Math.max(...values)).padStart(7)}`;
  console.log(
    `${label}: ${results.length} runs, ${results[0].entries} entries in the document, list ${results[0].scrollHeight} px high`,
  );
  console.log(
    line(
      'dom',
      results.map((r) => r.dom),
    ),
  );
  console.log(
    line(
      'shown',
      results.map((r) => r.shown),
    ),
  );
}

await resetService();
await fillFolder(DIRECT.address, 'SPAM', COUNT, { subject: SUBJECT });
await fillFolder(DIRECT.address, 'SENT', COUNT, { subject: SUBJECT });
const app = await startApp();
try {
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 60000 });
  await signIn(driver, { identifier: DIRECT.address, password: DIRECT.password });
  await waitForScreen(driver, 'frame');
  await openMail(driver);
  const load = () =>
    loadavg()
      .map((l) => l.toFixed(1))
      .join(' ');
  console.log(`mail view, ${COUNT} messages per folder; load average ${load()} on ${cpus().length} CPUs`);
  // One unmeasured run each: the first opening also loads code and fonts.
  await measureFolder(driver, 'Spam', 1);
  await measureFolder(driver, 'Gönderilenler', 1);
  report(`SPAM (${COUNT} + the demo's)`, await measureFolder(driver, 'Spam', RUNS));
  report(`SENT (${COUNT} + the demo's)`, await measureFolder(driver, 'Gönderilenler', RUNS));
  console.log(`SENT list scrolled (${COUNT} + the demo's):`);
  for (const step of [100, 600]) {
    console.log(scrollLine(`scroll, ${step} px a frame`, await scrollFrames(driver, '.mail-list-scroll', step, 120)));
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  // For comparison: a folder of the demo's few messages.
  const trash = (await mailbox(DIRECT.address)).received.filter((m) => m.folder === 'TRASH');
  await measureFolder(driver, 'Çöp Kutusu', 1, trash[0].subject);
  report("TRASH (the demo's only)", await measureFolder(driver, 'Çöp Kutusu', RUNS, trash[0].subject));
  const idle = [];
  for (let run = 0; run < RUNS; run++) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    idle.push(await driver.executeAsyncScript(IDLE_FRAME));
  }
  const running = await driver.executeScript(
    `return document.getAnimations().filter((a) => a.playState === 'running').length`,
  );
  console.log(
    `a frame with nothing changed (rAF, then a message): median ${ms(median(idle))}  min ${ms(Math.min(...idle))}  max ${ms(Math.max(...idle))}` +
      ` (${running} animations running)`,
  );
  for (const path of ['/mail/inbox?folder=SPAM', '/mail/sent']) {
    const runs = [];
    for (let run = 0; run < RUNS; run++) runs.push(await driver.executeAsyncScript(BRIDGE_GET, path));
    if (runs[0].error) throw new Error(`api_get ${path}: ${runs[0].error}`);
    const values = runs.map((r) => r.ms);
    console.log(
      `api_get ${path} alone: ${runs[0].entries} entries, ${runs[0].bytes} bytes of JSON; ` +
        `median ${ms(median(values))}  min ${ms(Math.min(...values))}  max ${ms(Math.max(...values))}`,
    );
  }
  console.log(`load average at the end: ${load()}`);
} finally {
  await app.quit();
}

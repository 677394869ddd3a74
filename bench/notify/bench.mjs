// Live-notification benchmark: the real program signed in as the demo user,
// the notifications view open, the development service pushing.
//
// 1. Push to screen: 200 notifications pushed one after another; for each the
//    time from the push request (and from the frame's arrival in the page) to
//    its row being in the DOM, and to the next animation frame after that.
// 2. A sync of 1,000 new notifications (added without pushing, then the socket
//    is closed with 4002, so the client reconnects and catches up): time from
//    the sync frame's arrival until the list holds them, until a bridge call
//    made then is answered, and the longest main-thread stall in the 3 s after
//    the arrival (a timer chain; WebKitGTK reports no 'longtask' entries).
// 3. A list of 5,000: PSS of the web process (and of all the program's
//    processes) before and after, the time the sync of 5,000 takes, frame
//    intervals while scrolling down the list (120 frames at 100 and at 600 px a
//    frame), and push-to-screen with the long list.
// Page clock resolution is 1 ms. Figures: median of the runs where runs repeat.
import { appPid, startApp } from '../../e2e/support/app.mjs';
import { pssOfTree } from '../../e2e/support/processes.mjs';
import { startNotificationBus } from '../../e2e/support/notification-bus.mjs';
import { addNotifications, closeLive, openNotifications, pushNotification, sleep } from '../../e2e/support/notify.mjs';
import { DIRECT, resetService } from '../../e2e/support/service.mjs';
import { signIn, waitForScreen } from '../../e2e/support/ui.mjs';
import { scrollFrames, scrollLine } from '../lib/scroll.mjs';

const PUSHES = Number(process.env.BENCH_PUSHES ?? 200);
const SYNC_RUNS = Number(process.env.BENCH_SYNC_RUNS ?? 5);
const SYNC_COUNT = 1000;
const LONG_LIST = 5000;
// As many as for the short list: of 50, the p99 would be the one slowest push.
const LONG_LIST_PUSHES = PUSHES;
const useBus = process.env.BENCH_BUS !== '0';
const SYNC_TITLE = 'Toplu bildirim';

// Installed once the view shows: frame arrival times (through a WebSocket
// subclass that the client's next socket is made from, so the live client
// must reconnect once), row insertion times, a sync probe and a stall monitor.
const PROBE = `
  const now = () => performance.timeOrigin + performance.now();
  const b = window.__bench = { frames: {}, rows: {}, paints: {}, sync: null, stalls: null };
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', (e) => {
        const t = now();
        if (typeof e.data !== 'string') return;
        if (e.data.startsWith('{"type":"notification"')) {
          const m = /"title":"(bench [^"]*)"/.exec(e.data);
          if (m) b.frames[m[1]] = t;
        } else if (e.data.startsWith('{"type":"sync"') && b.sync && !b.sync.arrived) {
          b.sync.arrived = t;
          b.sync.bytes = e.data.length;
        }
      });
    }
  };
  // The newest synced notification tops the list once the sync is rendered.
  const topTitle = () => document.querySelector('.notif-list > .notif-row .notif-title')?.textContent;
  new MutationObserver((records) => {
    const t = now();
    if (b.sync && b.sync.arrived && !b.sync.rendered && topTitle() === b.sync.newest) {
      const s = b.sync;
      s.rendered = t;
      window.__VELTO_IPC__.invoke('has_session', {}).then(() => { s.answered = now(); });
      requestAnimationFrame(() => { s.frame = now(); });
      return;
    }
    for (const record of records) for (const node of record.addedNodes) {
      if (!(node instanceof HTMLElement) || !node.classList.contains('notif-row')) continue;
      const title = node.querySelector('.notif-title')?.textContent ?? '';
      if (!title.startsWith('bench ') || b.rows[title]) continue;
      b.rows[title] = t;
      requestAnimationFrame(() => { b.paints[title] = now(); });
    }
  }).observe(document.body, { childList: true, subtree: true });
  // Main-thread stalls: gaps in a chain of zero-delay timers.
  b.watchStalls = (ms) => {
    const stalls = b.stalls = { longest: 0, over50: 0, over200: 0 };
    const end = now() + ms;
    let last = now();
    const tick = () => {
      const t = now();
      const gap = t - last;
      last = t;
      stalls.longest = Math.max(stalls.longest, gap);
      if (gap > 50) stalls.over50++;
      if (gap > 200) stalls.over200++;
      if (t < end) setTimeout(tick, 0); else stalls.done = true;
    };
    setTimeout(tick, 0);
  };`;

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
};
const median = (values) => percentile(values, 0.5);
const ms = (v) => `${v.toFixed(1)} ms`;

/** PSS in MiB of the web process and of the program with all its processes. */
async function pss(home) {
  const { web, total } = await pssOfTree(await appPid(home));
  return { web: web / 1024, total: total / 1024 };
}

/** A fresh program on fresh service data, signed in, the view open, the probe in place and live through it. */
async function session(bus) {
  await resetService();
  const app = await startApp(bus ? { sessionBus: bus.address } : {});
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 180000 });
  await signIn(driver, { identifier: DIRECT.address, password: DIRECT.password });
  await waitForScreen(driver, 'frame');
  await openNotifications(driver);
  await waitLive(driver);
  await driver.executeScript(PROBE);
  await closeLive(DIRECT.address, 4002); // the next socket is the probe's
  await sleep(300);
  await waitLive(driver);
  await sleep(500);
  return app;
}

async function waitLive(driver) {
  await driver.wait(
    () => driver.executeScript('return document.querySelector(".notif-status")?.textContent.trim() === "Canlı bağlı"'),
    10000,
    'the view is not live',
  );
}

const rowCount = (driver) =>
  driver.executeScript("return document.querySelectorAll('.notif-list > .notif-row').length");

/** Pushes `count` notifications one after another, each once the previous one is on screen. */
async function pushes(driver, count, tag) {
  const sent = {};
  for (let i = 0; i < count; i++) {
    const title = `bench ${tag} ${i}`;
    sent[title] = performance.timeOrigin + performance.now();
    await pushNotification(DIRECT.address, { title, body: 'Anlık bildirim ölçümü' });
    await driver.executeAsyncScript(
      `
      const [title, done] = arguments;
      const check = () => (window.__bench.paints[title] ? done() : setTimeout(check, 2));
      check();`,
      title,
    );
  }
  const { frames, rows, paints } = await driver.executeScript('return window.__bench');
  const titles = Object.keys(sent);
  const series = (from, to) => titles.map((t) => to[t] - from[t]);
  return {
    pushToRow: series(sent, rows),
    frameToRow: series(frames, rows),
    pushToFrame: series(sent, paints),
  };
}

function reportPushes(label, r) {
  const line = (name, values) =>
    `  ${name.padEnd(34)} p50 ${ms(median(values)).padStart(9)}  p99 ${ms(percentile(values, 0.99)).padStart(9)}  max ${ms(Math.max(...values)).padStart(9)}`;
  console.log(`${label} (${r.pushToRow.length} pushes)`);
  console.log(line('push request → row in the DOM', r.pushToRow));
  console.log(line('frame in the page → row in the DOM', r.frameToRow));
  console.log(line('push request → next frame', r.pushToFrame));
}

/** Adds `count` notifications, makes the client catch up through a sync and measures it. */
async function sync(driver, count) {
  await addNotifications(DIRECT.address, count, SYNC_TITLE);
  await driver.executeScript(
    'window.__bench.sync = { newest: arguments[0] }; window.__bench.watchStalls(8000);',
    `${SYNC_TITLE} ${count}`,
  );
  await closeLive(DIRECT.address, 4002);
  const result = await driver.executeAsyncScript(`
    const done = arguments[0];
    const b = window.__bench;
    const check = () => (b.sync.answered && b.sync.frame && performance.timeOrigin + performance.now() > b.sync.arrived + 3000
      ? done({ ...b.sync, stalls: { ...b.stalls } }) : setTimeout(check, 20));
    check();`);
  return {
    bytes: result.bytes,
    rendered: result.rendered - result.arrived,
    answered: result.answered - result.arrived,
    frame: result.frame - result.arrived,
    longestStall: result.stalls.longest,
    stallsOver200: result.stalls.over200,
  };
}

const bus = useBus ? await startNotificationBus() : null;
try {
  console.log(`notification benchmark${bus ? ', with a recording desktop notification service' : ', no session bus'}`);

  // 1. push to screen
  {
    const app = await session(bus);
    try {
      await pushes(app.driver, 10, 'warm');
      reportPushes('push to screen, demo list', await pushes(app.driver, PUSHES, 'p'));
    } finally {
      await app.quit();
    }
  }

  // 2. sync of 1,000
  {
    const runs = [];
    for (let run = 0; run < SYNC_RUNS; run++) {
      const app = await session(bus);
      try {
        if (bus) bus.received.length = 0;
        runs.push(await sync(app.driver, SYNC_COUNT));
        if (bus) {
          await sleep(1000);
          runs.at(-1).shown = bus.shown().length;
        }
      } finally {
        await app.quit();
      }
    }
    const pick = (key) => runs.map((r) => r[key]);
    console.log(`sync of ${SYNC_COUNT} new notifications (${runs[0].bytes} bytes), ${SYNC_RUNS} runs: median (max)`);
    for (const [key, label] of [
      ['rendered', 'arrival → list rendered'],
      ['answered', 'arrival → bridge call answered'],
      ['frame', 'arrival → next frame'],
      ['longestStall', 'longest main-thread stall'],
    ]) {
      console.log(`  ${label.padEnd(34)} ${ms(median(pick(key))).padStart(9)} (${ms(Math.max(...pick(key)))})`);
    }
    console.log(
      `  stalls over 200 ms: ${pick('stallsOver200').join(', ')}` +
        (bus ? `; desktop notifications shown per run: ${pick('shown').join(', ')}` : ''),
    );
  }

  // 3. a list of 5,000
  {
    const app = await session(bus);
    const { driver } = app;
    try {
      await sleep(2000);
      const before = await pss(app.home);
      const beforeRows = await rowCount(driver);
      const synced = await sync(driver, LONG_LIST);
      await sleep(5000);
      const after = await pss(app.home);
      const listed = beforeRows + LONG_LIST;
      console.log(
        `list of ${listed} (${LONG_LIST} synced onto ${beforeRows}), ${await rowCount(driver)} rows in the document`,
      );
      console.log(
        `  PSS web process ${before.web.toFixed(1)} → ${after.web.toFixed(1)} MiB; program + WebKit ` +
          `${before.total.toFixed(1)} → ${after.total.toFixed(1)} MiB`,
      );
      console.log(
        `  sync of ${LONG_LIST}: rendered ${ms(synced.rendered)}, bridge answered ${ms(synced.answered)}, ` +
          `longest stall ${ms(synced.longestStall)}`,
      );
      await sleep(500);
      console.log(scrollLine('scroll, 100 px a frame', await scrollFrames(driver, 'main.content', 100, 120)));
      await sleep(500);
      console.log(scrollLine('scroll, 600 px a frame', await scrollFrames(driver, 'main.content', 600, 120)));
      await sleep(500);
      reportPushes(`push to screen, list of ${listed}`, await pushes(driver, LONG_LIST_PUSHES, 'long'));
    } finally {
      await app.quit();
    }
  }
} finally {
  await bus?.stop();
}

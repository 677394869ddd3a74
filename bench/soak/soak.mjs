// The soak run's driver (started by bench/soak/run.sh): signs in, opens the
// status strip (its probe loop runs every 25 s), then for SOAK_SECONDS keeps
// up 1,000 api_get a minute from the page, a live notification push every
// 3 s and 20 downloads spread over the run, and compares the program's
// processes at the start and the end: resident memory, open descriptors and
// threads.
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { appPid, invoke, op, startApp } from '../../e2e/support/app.mjs';
import { generatedPath, startDownload } from '../../e2e/support/downloads.mjs';
import { pushNotification } from '../../e2e/support/notify.mjs';
import { processTree } from '../../e2e/support/processes.mjs';
import { DIRECT, resetService } from '../../e2e/support/service.mjs';
import { signIn, waitForScreen } from '../../e2e/support/ui.mjs';

const SECONDS = Number(process.env.SOAK_SECONDS ?? 600);
const WORK = process.env.SOAK_WORK;
const DOWNLOADS = 20;
const DOWNLOAD_BYTES = 8_000_000;
const API_GET_GAP_MS = 60; // 1,000 a minute
const PUSH_EVERY_MS = 3000;
const SETTLE_MS = 20000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Resident memory (KiB), open descriptors and threads of each process of the program. */
async function sample(root) {
  const processes = [];
  for (const pid of await processTree(root)) {
    try {
      const status = await readFile(`/proc/${pid}/status`, 'utf8');
      const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(status)?.[1] ?? 0);
      processes.push({
        pid,
        name: (await readFile(`/proc/${pid}/comm`, 'utf8')).trim(),
        rssKiB: field('VmRSS'),
        fds: (await readdir(`/proc/${pid}/fd`)).length,
        threads: field('Threads'),
      });
    } catch {} // ended meanwhile
  }
  return { at: new Date().toISOString(), processes };
}

const role = (p, root) =>
  p.pid === root
    ? 'app'
    : p.name.startsWith('WebKitWebProces')
      ? 'web'
      : p.name.startsWith('WebKitNetworkPr')
        ? 'network'
        : 'other';

function compare(start, end, root) {
  const rows = [];
  for (const s of start.processes) {
    const e = end.processes.find((p) => p.pid === s.pid);
    const change = (a, b) => (e ? `${(((b - a) / a) * 100).toFixed(1)} %` : 'gone');
    rows.push({
      process: `${role(s, root)} ${s.name} (${s.pid})`,
      'RSS start KiB': s.rssKiB,
      'RSS end KiB': e?.rssKiB ?? '-',
      'RSS change': change(s.rssKiB, e?.rssKiB),
      'fds start': s.fds,
      'fds end': e?.fds ?? '-',
      'threads start': s.threads,
      'threads end': e?.threads ?? '-',
    });
  }
  for (const e of end.processes)
    if (!start.processes.some((p) => p.pid === e.pid))
      rows.push({
        process: `${role(e, root)} ${e.name} (${e.pid}) new`,
        'RSS end KiB': e.rssKiB,
        'fds end': e.fds,
        'threads end': e.threads,
      });
  return rows;
}

await resetService();
const app = await startApp();
const { driver } = app;
const root = await appPid(app.home);
const report = { seconds: SECONDS, samples: [] };
try {
  await signIn(driver, { identifier: DIRECT.address, password: DIRECT.password });
  await waitForScreen(driver, 'frame');
  const main = await driver.getWindowHandle();
  if (!(await op(driver, 'e2e:ribbon', { action: 'open' })).ok) throw new Error('the strip did not open');
  await driver.wait(async () => (await driver.getAllWindowHandles()).length === 2, 10000, 'no strip window');
  await driver.switchTo().window(main);
  await sleep(SETTLE_MS);
  const start = await sample(root);
  report.samples.push(start);
  console.log(`soak: ${SECONDS} s from ${start.at}, program ${root}`);

  // 1,000 api_get a minute from the page itself, each awaited, on a fixed schedule.
  await driver.executeScript(`
    const soak = (window.__soak = { ok: 0, failed: 0, lastError: null, stop: false });
    (async () => {
      let next = performance.now();
      while (!soak.stop) {
        next += ${API_GET_GAP_MS};
        try { await window.__VELTO_IPC__.invoke('api_get', { path: '/auth/me' }); soak.ok++; }
        catch (e) { soak.failed++; soak.lastError = String(e?.message ?? e); }
        const wait = next - performance.now();
        if (wait > 0) await new Promise((r) => setTimeout(r, wait));
      }
    })();`);

  const downloadDir = join(WORK, 'downloads');
  await mkdir(downloadDir, { recursive: true });
  const began = Date.now();
  let pushes = 0,
    pushedToSockets = 0,
    started = 0,
    nextSample = began + 60000;
  while (Date.now() - began < SECONDS * 1000) {
    const elapsed = Date.now() - began;
    if (started < DOWNLOADS && elapsed >= (started * SECONDS * 1000) / DOWNLOADS) {
      const r = await startDownload(driver, {
        urlPath: generatedPath(DOWNLOAD_BYTES),
        savePath: join(downloadDir, `soak-${started}.bin`),
        filename: `soak-${started}.bin`,
      });
      if (!r.ok) console.log(`soak: download ${started} did not start: ${JSON.stringify(r.error)}`);
      started++;
    }
    const pushed = await pushNotification(DIRECT.address, {
      title: `Soak ${pushes + 1}`,
      body: 'Sürekli yük denemesi',
    });
    pushes++;
    pushedToSockets += pushed?.sockets ?? 0;
    if (Date.now() >= nextSample) {
      report.samples.push(await sample(root));
      nextSample += 60000;
    }
    await sleep(PUSH_EVERY_MS);
  }
  const calls = await driver.executeScript('window.__soak.stop = true; return window.__soak');
  await sleep(SETTLE_MS);
  const list = await invoke(driver, 'download_list');
  const end = await sample(root);
  report.samples.push(end);

  const statuses = {};
  for (const d of list.value ?? []) statuses[d.status] = (statuses[d.status] ?? 0) + 1;
  report.load = {
    apiGet: {
      ok: calls.ok,
      failed: calls.failed,
      perMinute: Math.round(((calls.ok + calls.failed) / SECONDS) * 60),
      lastError: calls.lastError,
    },
    pushes,
    pushedToSockets,
    downloads: { started, statuses },
  };
  report.comparison = compare(start, end, root);
  console.log(`soak: load ${JSON.stringify(report.load)}`);
  console.table(report.comparison);
  if (process.env.SOAK_REPORT) await writeFile(process.env.SOAK_REPORT, JSON.stringify(report, null, 2));
} finally {
  await app.quit();
}

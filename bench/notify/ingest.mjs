// Live-notification ingest benchmark (not a test): the page's own notification
// client code (web/src/notify/ingest.ts, loaded through Vite) taking pushed
// notifications into a list of 5,000, with the list state applied at once
// (the provider's setItems as a plain variable). Measures, per case, the time
// from handing the batch to the client until the list state holds it:
//   one push          a new notification, newer than everything listed;
//   one push, old     a new one older than everything listed;
//   one update        a listed notification sent again, now read;
//   a batch of 10     ten new ones (as a sync after a short disconnection);
//   a sync of 1,000   a thousand new ones onto the 5,000.
// No system notifications are raised (the preference is off). Figures: median,
// p95 and max over the runs. Run from the repository: node bench/notify/ingest.mjs
// (BENCH_RUNS, BENCH_LISTED change the runs and the list's length).
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';

const RUNS = Number(process.env.BENCH_RUNS ?? 400);
const LISTED = Number(process.env.BENCH_LISTED ?? 5000);
const WARMUP = 50;

const webRoot = fileURLToPath(new URL('../../web', import.meta.url));
// No server listens (middleware mode) and no dependency is pre-bundled: the
// modules measured import none, and the web folder's cache stays untouched.
const vite = await createServer({
  root: webRoot,
  cacheDir: '/tmp/velto-bench-notify-ingest',
  logLevel: 'error',
  appType: 'custom',
  server: { middlewareMode: true, hmr: false, ws: false },
  optimizeDeps: { noDiscovery: true, include: [] },
});

try {
  // Typed as the modules they load, so that a change of their signatures fails the type check.
  const { createIngest } = /** @type {typeof import('../../web/src/notify/ingest.ts')} */ (
    await vite.ssrLoadModule('/src/notify/ingest.ts')
  );
  const { createKnownIds } = /** @type {typeof import('../../web/src/notify/knownIds.ts')} */ (
    await vite.ssrLoadModule('/src/notify/knownIds.ts')
  );

  const item = (id, extra = {}) => ({
    id,
    title: `Bildirim ${id}`,
    body: 'Ölçüm',
    created_at: new Date(Date.UTC(2025, 0, 1) + id * 60000).toISOString(),
    read_at: id % 3 === 0 ? '2025-02-01T00:00:00.000Z' : null,
    archived_at: null,
    category: id % 7 === 0 ? 'security' : 'account',
    application_id: 'velto_account',
    resource_type: null,
    resource_id: null,
    event_type: 'bench',
    ...extra,
  });

  /** A client holding `LISTED` notifications (ids 1000.., every other id), as after a sync. */
  function client() {
    const state = { items: [] };
    const view = {
      setEnabled() {},
      setConnected() {},
      setItems(update) {
        state.items = update(state.items);
      },
      setUnread() {},
      setNextCursor() {},
    };
    const ingest = createIngest(view, createKnownIds(), {
      isNotificationsEnabled: () => false,
      showSystemNotification() {},
      announce() {},
    });
    const listed = [];
    for (let i = LISTED - 1; i >= 0; i--) listed.push(item(1000 + 2 * i));
    ingest(listed);
    return { ingest, state };
  }

  const top = 1000 + 2 * LISTED;
  /** @type {Array<[string, (n: number) => object[]]>} */
  const cases = [
    ['one push', (n) => [item(top + n)]],
    ['one push, old', (n) => [item(1 + (n % 999))]],
    ['one update', (n) => [item(1000 + 2 * (n % LISTED), { read_at: '2025-03-01T00:00:00.000Z' })]],
    ['a batch of 10', (n) => Array.from({ length: 10 }, (_, i) => item(top + 10 * n + i))],
    ['a sync of 1,000', (n) => Array.from({ length: 1000 }, (_, i) => item(top + 1000 * n + i))],
  ];

  const percentile = (values, p) =>
    [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
  console.log(`notification ingest, list of ${LISTED}, ${RUNS} runs a case (each on a fresh list): median / p95 / max`);
  for (const [label, batchOf] of cases) {
    const runs = label.startsWith('a sync') ? Math.max(20, Math.floor(RUNS / 20)) : RUNS;
    const times = [];
    for (let n = 0; n < WARMUP + runs; n++) {
      const { ingest, state } = client();
      const batch = batchOf(n);
      const start = performance.now();
      ingest(batch);
      const elapsed = performance.now() - start;
      if (state.items.length < LISTED) throw new Error('the list lost items');
      if (n >= WARMUP) times.push(elapsed);
    }
    const ms = (v) => `${v.toFixed(3)} ms`.padStart(11);
    console.log(
      `  ${label.padEnd(18)} ${ms(percentile(times, 0.5))} ${ms(percentile(times, 0.95))} ${ms(Math.max(...times))}`,
    );
  }
} finally {
  await vite.close();
}

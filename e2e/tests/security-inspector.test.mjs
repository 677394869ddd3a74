// The shipped program (velto-panel, not the test build) offers no web
// inspector: WebKit starts its remote inspector for any process that has
// WEBKIT_INSPECTOR_HTTP_SERVER or WEBKIT_INSPECTOR_SERVER in its environment,
// and the inspector then runs script in the page, bridge included. The test
// build still honours them, which shows the check is not empty.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, describe, test } from 'node:test';
import { waitForWindow } from '../support/x11.mjs';

const TEST_BUILD = process.env.VELTO_E2E_APP;
const SHIPPED = join(dirname(TEST_BUILD), 'velto-panel');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const freePort = () =>
  new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
      server.close(() => resolve(port));
    });
  });

/** What the inspector's HTTP server lists, or null while nothing answers on the port. */
async function inspectorListing(port) {
  try {
    const res = await fetch(`http://127.0.0.1:${port}/`, { signal: AbortSignal.timeout(2000) });
    return await res.text();
  } catch {
    return null;
  }
}

describe('the web inspector', () => {
  const started = [];
  after(async () => {
    for (const { child, home } of started) {
      if (child.exitCode === null) child.kill('SIGTERM');
      await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('exit', resolve)));
      await rm(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    }
  });

  /** Starts `binary` on a private home with both inspector variables set; answers the HTTP port once its window shows. */
  async function startWithInspector(binary) {
    const home = await mkdtemp(join(tmpdir(), 'velto-e2e-home-'));
    const [httpPort, port] = [await freePort(), await freePort()];
    /** @type {NodeJS.ProcessEnv} */
    const env = {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, '.local', 'share'),
      XDG_CACHE_HOME: join(home, '.cache'),
      XDG_CONFIG_HOME: join(home, '.config'),
      WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${httpPort}`,
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${port}`,
    };
    delete env.DBUS_SESSION_BUS_ADDRESS;
    const child = spawn(binary, [], { env, stdio: 'ignore' });
    started.push({ child, home });
    await waitForWindow(child.pid, 'Velto Panel', { visible: true, timeout: 30000 });
    return { child, httpPort, port };
  }

  test('the test build serves it when asked through the environment', async () => {
    const { httpPort } = await startWithInspector(TEST_BUILD);
    let listing = null;
    for (const end = Date.now() + 20000; listing === null && Date.now() < end; await sleep(250)) {
      listing = await inspectorListing(httpPort);
    }
    assert.match(listing ?? '', /Inspectable targets/);
  });

  test('the shipped program does not, whatever its environment says', async () => {
    const { child, httpPort, port } = await startWithInspector(SHIPPED);
    // The page has loaded by the time its window shows; give the inspector time it would need.
    for (const end = Date.now() + 5000; Date.now() < end; await sleep(250)) {
      assert.equal(await inspectorListing(httpPort), null, 'the HTTP inspector answers');
    }
    const plain = await new Promise((resolve) => {
      const socket = createServer().listen(port, '127.0.0.1', () => socket.close(() => resolve('free')));
      socket.once('error', () => resolve('taken'));
    });
    assert.equal(plain, 'free', 'the inspector server holds its port');
    assert.equal(child.exitCode, null, 'the program still runs');
  });
});

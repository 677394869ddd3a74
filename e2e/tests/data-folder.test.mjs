// A data folder that another user could have made or can write, or a file in
// its place, is refused at start: the program stops with status 1 (not an
// abort, which would count as a crash) before it takes the instance lock or
// reads a file there, and says which folder and why. The data and cache
// folders it keeps are the user's alone.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmod, chown, mkdir, mkdtemp, readdir, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { startApp } from '../support/app.mjs';

const program = process.env.VELTO_E2E_APP;

// Starts the program with `home` and waits for it to end: {code, signal, stderr}.
function runIn(home) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, [], {
      cwd: home,
      env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache') },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let stderr = '';
    child.stderr.setEncoding('utf8').on('data', (text) => (stderr += text));
    const timer = setTimeout(() => child.kill('SIGKILL'), 30000);
    child.once('error', reject);
    child.once('close', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stderr });
    });
  });
}

describe('an existing data folder', () => {
  const cases = [
    { name: 'writable by everyone', mode: 0o777, reason: 'can be written by other users' },
    { name: 'writable by its group', mode: 0o770, reason: 'can be written by other users' },
    ...(process.getuid() === 0
      ? [{ name: 'of another user', mode: 0o700, owner: 65534, reason: 'belongs to another user' }]
      : []),
  ];
  for (const { name, mode, owner, reason } of cases) {
    test(`${name} stops the program with a message naming it`, async () => {
      const home = await mkdtemp(join(tmpdir(), 'velto-e2e-datadir-'));
      try {
        const dataDir = join(home, 'data', 'com.velto.panel');
        await mkdir(dataDir, { recursive: true });
        await chmod(dataDir, mode);
        if (owner !== undefined) await chown(dataDir, owner, owner);
        const { code, signal, stderr } = await runIn(home);
        assert.notEqual(signal, 'SIGKILL', 'the program did not stop');
        assert.deepEqual({ code, signal }, { code: 1, signal: null });
        assert.ok(stderr.includes(`check app data dir: ${dataDir} ${reason}`), stderr);
        // Stopped before anything was made there.
        assert.deepEqual(await readdir(dataDir), []);
      } finally {
        await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      }
    });
  }
});

describe("something other than a folder in the data folder's place", () => {
  const cases = [
    {
      name: 'a file',
      make: async (home) => {
        await mkdir(join(home, 'data'));
        await writeFile(join(home, 'data', 'com.velto.panel'), 'x');
      },
      reason: (dir) => `${dir} is not a folder`,
    },
    {
      name: 'a file instead of a parent',
      make: (home) => writeFile(join(home, 'data'), 'x'),
      reason: (dir) => `${dir}: Not a directory`,
    },
  ];
  for (const { name, make, reason } of cases) {
    test(`${name} stops the program with a message naming it`, async () => {
      const home = await mkdtemp(join(tmpdir(), 'velto-e2e-datadir-'));
      try {
        await make(home);
        const { code, signal, stderr } = await runIn(home);
        assert.notEqual(signal, 'SIGKILL', 'the program did not stop');
        assert.deepEqual({ code, signal }, { code: 1, signal: null });
        assert.ok(stderr.includes(`check app data dir: ${reason(join(home, 'data', 'com.velto.panel'))}`), stderr);
        // Nothing was put in its place or beside it.
        assert.deepEqual((await readdir(home)).sort(), ['data']);
      } finally {
        await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      }
    });
  }
});

test('data and cache folders the user made before are closed to others at start', async () => {
  const home = await mkdtemp(join(tmpdir(), 'velto-e2e-datadir-'));
  const dataDir = join(home, '.local', 'share', 'com.velto.panel');
  const cacheDir = join(home, '.cache', 'com.velto.panel');
  let app;
  try {
    for (const dir of [dataDir, cacheDir]) {
      await mkdir(dir, { recursive: true });
      await chmod(dir, 0o755);
    }
    app = await startApp({ home });
    assert.equal((await stat(dataDir)).mode & 0o777, 0o700);
    assert.equal((await stat(cacheDir)).mode & 0o777, 0o700);
  } finally {
    await app?.quit();
    await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
});

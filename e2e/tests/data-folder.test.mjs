// A data folder that another user could have made or can write is refused at
// start: the program stops before it takes the instance lock or reads a file
// there, and says which folder and why.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmod, chown, mkdir, mkdtemp, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';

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
        assert.notEqual(signal ?? code, 0);
        assert.notEqual(signal, 'SIGKILL', 'the program did not stop');
        assert.ok(stderr.includes(`check app data dir: ${dataDir} ${reason}`), stderr);
        // Stopped before anything was made there.
        assert.deepEqual(await readdir(dataDir), []);
      } finally {
        await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      }
    });
  }
});

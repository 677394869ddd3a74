// Two programs side by side in one run: a WebKitWebDriver of a test's own for
// the second, and the keyboard focus for whichever one a test types into.
import { execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { appPid } from './app.mjs';

/**
 * WebKitWebDriver drives one session at a time, so a second program in the
 * same run needs a driver of its own: {url, stop()}.
 */
export async function startSecondDriver() {
  const port = await new Promise((resolve, reject) => {
    const server = createServer().listen(0, '127.0.0.1', () => {
      const { port: free } = /** @type {import('node:net').AddressInfo} */ (server.address());
      server.close(() => resolve(free));
    });
    server.on('error', reject);
  });
  const child = spawn('WebKitWebDriver', ['--host=127.0.0.1', `--port=${port}`], { stdio: 'ignore' });
  const url = `http://127.0.0.1:${port}`;
  const ended = new Promise((resolve) => child.once('exit', resolve));
  for (const end = Date.now() + 10000; ; await new Promise((resolve) => setTimeout(resolve, 50))) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver ended at once (${child.exitCode})`);
    if (
      await fetch(`${url}/status`).then(
        (r) => r.ok,
        () => false,
      )
    )
      break;
    if (Date.now() > end) {
      child.kill();
      throw new Error('the second WebKitWebDriver did not answer');
    }
  }
  return {
    url,
    async stop() {
      if (child.exitCode === null) child.kill('SIGTERM');
      await ended;
    },
  };
}

/**
 * Makes the program's main window the active one. Typed keys reach only the
 * active window, and the one shown last takes it from the other program.
 */
export async function bringToFront(app) {
  const pid = String(await appPid(app.home));
  const [window, ...more] = execFileSync(
    'xdotool',
    ['search', '--all', '--onlyvisible', '--pid', pid, '--name', '^Velto Panel$'],
    {
      encoding: 'utf8',
    },
  )
    .trim()
    .split('\n')
    .filter(Boolean);
  if (!window || more.length > 0) throw new Error(`not one main window of ${pid}: ${[window, ...more]}`);
  execFileSync('xdotool', ['windowactivate', '--sync', window]);
}

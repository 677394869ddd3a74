// A program that runs from its own copy in a private home, so that an offered
// update can replace it, signed in while the service offers a signed 4.12.0:
// the frame's schedule checks 10 s after the frame appears (again after each
// reload), installs it and shows the update banner.
import { copyFile, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { startApp } from './app.mjs';
import { call, DIRECT, resetService } from './service.mjs';
import { signIn, waitForScreen } from './ui.mjs';

/** Starts it in a home named after `prefix`; `stop()` ends the offer, the program and its home. */
export async function startWithUpdateOffered(prefix) {
  const signingKey = join(dirname(process.env.VELTO_E2E_APP), '../../update-test-key/update.key');
  const home = await mkdtemp(join(tmpdir(), prefix));
  await copyFile(process.env.VELTO_E2E_APP, join(home, 'velto-panel-e2e'));
  const pkg = join(home, 'package.sh');
  await writeFile(pkg, '#!/bin/sh\nexit 0\n');
  await resetService();
  await call('POST', '/__test/update', { mode: 'newer', version: '4.12.0', packagePath: pkg, signingKey });
  const app = await startApp({ home });
  await signIn(app.driver, { identifier: DIRECT.address, password: DIRECT.password });
  await waitForScreen(app.driver, 'frame');
  return {
    app,
    home,
    async stop() {
      await call('POST', '/__test/update', { mode: 'none' }).catch(() => {});
      await app.quit();
      await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    },
  };
}

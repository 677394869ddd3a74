// The program a shell benchmark started through WebDriver, stopped: the
// session ends, then up to 5 s for the process to be gone (its web processes
// may still write to the home folder as they end), then its home is removed.
import { rm } from 'node:fs/promises';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function stopProgram({ driver, home, pid }) {
  await driver.quit().catch(() => {});
  for (const end = Date.now() + 5000; Date.now() < end; await pause(50)) {
    try {
      process.kill(pid, 0);
    } catch {
      break;
    }
  }
  await rm(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
}

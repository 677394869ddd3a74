// Finding the program's X windows with xdotool. A search walks the whole
// window tree; a window that goes away meanwhile (a closing dialog, a window
// of the previous test) makes xdotool fail with BadWindow, so searches retry
// until they find something or time out.
import { execFileSync } from 'node:child_process';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The windows of a process whose title matches `name` (a regular expression); [] when none. */
export function windowsOf(pid, name = '.', { visible = false } = {}) {
  // --all: without it xdotool takes a window that meets any one condition.
  const args = ['search', '--all', ...(visible ? ['--onlyvisible'] : []), '--pid', String(pid), '--name', name];
  for (let attempt = 1; ; attempt++) {
    try {
      return execFileSync('xdotool', args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] })
        .trim()
        .split('\n')
        .filter(Boolean);
    } catch (error) {
      const raced = String(error.stderr ?? '').includes('X Error');
      if (!raced) return []; // exit 1 without an X error: nothing matches
      if (attempt === 20) throw error;
    }
  }
}

/** Waits for the first window that matches and has not been seen before. */
export async function waitForWindow(pid, name = '.', { visible = false, known = [], timeout = 10000 } = {}) {
  for (const end = Date.now() + timeout; Date.now() < end; await pause(100)) {
    const found = windowsOf(pid, name, { visible }).find((w) => !known.includes(w));
    if (found) return found;
  }
  throw new Error(`no window of ${pid} named ${name} appeared`);
}

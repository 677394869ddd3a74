// A private D-Bus session bus with a recording desktop notification service
// (org.freedesktop.Notifications), for tests that check what the program shows
// on the desktop. Started only by the tests that ask for it; the program gets
// the bus through startApp({ sessionBus }).
import { spawn } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import dbus from 'dbus-next';

const NAME = 'org.freedesktop.Notifications';
const PATH = '/org/freedesktop/Notifications';

// A bus of our own: no service activation, so nothing installed on the machine
// (a notification daemon, the accessibility bus) starts on it.
// The largest message the bus passes on; it drops a client that sends a larger one.
export const MAX_MESSAGE_SIZE = 32 * 1024 * 1024;

const config = (socket) => `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=${socket}</listen>
  <auth>EXTERNAL</auth>
  <limit name="max_message_size">${MAX_MESSAGE_SIZE}</limit>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

class Notifications extends dbus.interface.Interface {
  constructor(received, capabilities) {
    super(NAME);
    this.received = received;
    this.capabilities = capabilities;
    this.lastId = 0;
  }

  GetServerInformation() {
    return ['velto-e2e-recorder', 'Velto', '1.0', '1.2'];
  }

  GetCapabilities() {
    return this.capabilities.list;
  }

  Notify(appName, replacesId, appIcon, summary, body, actions, hints, timeout) {
    const id = replacesId || ++this.lastId;
    const plainHints = Object.fromEntries(Object.entries(hints).map(([k, v]) => [k, v.value]));
    this.received.push({ id, appName, appIcon, summary, body, actions, hints: plainHints, timeout, at: Date.now() });
    return id;
  }

  CloseNotification(id) {
    this.received.push({ closed: id, at: Date.now() });
  }
}

Notifications.configureMembers({
  methods: {
    GetServerInformation: { outSignature: 'ssss' },
    GetCapabilities: { outSignature: 'as' },
    Notify: { inSignature: 'susssasa{sv}i', outSignature: 'u' },
    CloseNotification: { inSignature: 'u' },
  },
});

/**
 * Starts dbus-daemon on a socket in a private folder and serves the
 * notification service on it. `address` goes to the program; `received` lists
 * each Notify call ({summary, body, appName, hints, …}) and CloseNotification
 * ({closed}) in order. `capabilities`: what the service says it can show
 * (GetCapabilities); setCapabilities changes it from the next question on.
 */
export async function startNotificationBus({ capabilities = ['body'] } = {}) {
  const dir = await mkdtemp(join(tmpdir(), 'velto-e2e-bus-'));
  await writeFile(join(dir, 'bus.conf'), config(join(dir, 'bus')));
  const daemon = spawn('dbus-daemon', ['--config-file', join(dir, 'bus.conf'), '--nofork', '--print-address'], {
    // Its only complaint on stderr is that root may not raise its file limit.
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  // Also when the test process ends without stop().
  const killDaemon = () => daemon.kill();
  process.once('exit', killDaemon);
  const address = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('dbus-daemon printed no address')), 10000);
    daemon.once('error', reject);
    daemon.once('exit', (code) => reject(new Error(`dbus-daemon ended (${code})`)));
    createInterface({ input: daemon.stdout }).once('line', (line) => {
      clearTimeout(timer);
      resolve(line.trim());
    });
  });
  const received = [];
  const advertised = { list: capabilities };
  const bus = dbus.sessionBus({ busAddress: address });
  // A dropped connection at the end must not fail the test run.
  bus.on('error', () => {});
  await bus.requestName(NAME, dbus.NameFlag.DO_NOT_QUEUE);
  bus.export(PATH, new Notifications(received, advertised));

  return {
    address,
    received,
    setCapabilities(list) {
      advertised.list = list;
    },
    /** The Notify calls so far. */
    shown: () => received.filter((n) => n.summary !== undefined),
    /** Waits for a Notify call matching `predicate` and returns it. */
    async waitFor(predicate, timeout = 5000, what = 'a notification') {
      for (const end = Date.now() + timeout; Date.now() < end; await new Promise((r) => setTimeout(r, 25))) {
        const hit = received.find((n) => n.summary !== undefined && predicate(n));
        if (hit) return hit;
      }
      throw new Error(`${what} did not reach the notification service: ${JSON.stringify(this.shown())}`);
    },
    async stop() {
      bus.disconnect();
      process.off('exit', killDaemon);
      daemon.kill();
      await new Promise((resolve) => (daemon.exitCode !== null ? resolve() : daemon.once('exit', resolve)));
      await rm(dir, { recursive: true, force: true });
    },
  };
}

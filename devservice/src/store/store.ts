import { EventEmitter } from "node:events";
import { DEMO_ACCOUNTS, DEMO_DEVICES } from "../demo/accounts.js";
import { seedDemoMail } from "../demo/mail.js";
import { seedDemoNotifications, type DemoNotificationSource } from "../demo/notifications.js";
import { seedDemoVeltoOs } from "../demo/velto-os.js";
import type { Device, LoginApproval, PasswordReset } from "./auth-records.js";
import { AuthState, type Clock } from "./auth-state.js";
import { MailState } from "./mail-state.js";
import { NotifyState } from "./notify-state.js";
import type { CrashReport, EducationBoard } from "./velto-os-records.js";
import { VeltoOsState } from "./velto-os-state.js";
import { hashPassword, type PasswordHash } from "./passwords.js";

/**
 * Changes that other features react to: the account announcer (account-events.ts)
 * turns them into live notifications and signals for the account's sockets.
 */
export interface StoreEvents {
  "approval-created": [LoginApproval];
  "approval-decided": [LoginApproval];
  "password-reset-created": [PasswordReset];
  "password-reset-decided": [PasswordReset];
  /** A device signed in for the first time (directly or once its approval was collected). */
  "device-added": [Device];
  "device-renamed": [Device];
  "approval-device-changed": [Device];
  "device-removed": [Device];
  /** The profile record changed (the picture). */
  "profile-changed": [{ accountAddress: string }];
  /** `deviceName`: where the change was made. */
  "password-changed": [{ accountAddress: string; deviceName: string }];
  "account-deleted": [{ accountAddress: string }];
  "crash-reported": [CrashReport];
  "board-password-changed": [EducationBoard];
  "sessions-ended": [{ accountAddress: string; count: number }];
  /** Everything was re-seeded: tokens and registrations handed out before are gone. */
  reset: [];
}

// Hashing is deliberately slow; the demo passwords are hashed once per process
// so a reset between tests costs nothing.
const demoHashes = new Map<string, Promise<PasswordHash>>();
function demoHash(password: string): Promise<PasswordHash> {
  let hash = demoHashes.get(password);
  if (!hash) {
    hash = hashPassword(password);
    demoHashes.set(password, hash);
  }
  return hash;
}

/**
 * All state of the service, in memory, seeded from the demo data. Each feature
 * keeps its own slice here and re-seeds it in reset().
 */
export class Store {
  readonly events = new EventEmitter<StoreEvents>();
  auth: AuthState;
  notify: NotifyState;
  mail: MailState;
  /** Speed-test downloads served since the process started (tests read differences). */
  speedtestDownloads = 0;
  veltoOs: VeltoOsState;
  /** Where the demo feed continues each account's demo notifications. */
  demoNotifications = new Map<string, DemoNotificationSource>();

  private constructor(private readonly clock: Clock) {
    this.auth = new AuthState(clock);
    this.notify = new NotifyState(clock);
    this.mail = new MailState(clock);
    this.veltoOs = new VeltoOsState(clock);
  }

  static async create(clock: Clock = Date.now): Promise<Store> {
    const store = new Store(clock);
    await store.reset();
    return store;
  }

  /** Back to the demo data: every session, approval, lockout, notify token and registration is gone, the mailboxes start over. */
  async reset(): Promise<void> {
    const auth = new AuthState(this.clock);
    for (const demo of DEMO_ACCOUNTS) {
      const { password, ...profile } = demo;
      auth.addAccount({
        ...profile,
        eveltoAddress: profile.eveltoAddress.toLowerCase(),
        username: profile.username.toLowerCase(),
        passwordHash: await demoHash(password),
        linkedIdentities: profile.linkedIdentities.map((l) => ({ ...l })),
        studentProfile: profile.studentProfile ? { ...profile.studentProfile } : null,
      });
    }
    for (const device of DEMO_DEVICES) auth.addDevice({ ...device });
    const veltoOs = new VeltoOsState(this.clock);
    seedDemoVeltoOs(veltoOs, auth, this.clock());
    const notify = new NotifyState(this.clock);
    this.demoNotifications = seedDemoNotifications(notify, this.clock());
    const mail = new MailState(this.clock);
    seedDemoMail(mail, notify, this.clock());
    this.auth = auth;
    this.notify = notify;
    this.mail = mail;
    this.veltoOs = veltoOs;
    this.events.emit("reset");
  }
}

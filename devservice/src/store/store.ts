import { EventEmitter } from "node:events";
import { DEMO_ACCOUNTS, DEMO_DEVICES } from "../demo/accounts.js";
import { seedDemoMail } from "../demo/mail.js";
import { seedDemoNotifications, type DemoNotificationSource } from "../demo/notifications.js";
import type { LoginApproval } from "./auth-records.js";
import { AuthState, type Clock } from "./auth-state.js";
import { MailState } from "./mail-state.js";
import { NotifyState } from "./notify-state.js";
import { hashPassword, type PasswordHash } from "./passwords.js";

/**
 * Things other features react to (the notification service will turn these into
 * live notifications and signals for the approval device and the frame).
 */
export interface StoreEvents {
  "approval-created": [LoginApproval];
  "approval-decided": [LoginApproval];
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
  /** Where the demo feed continues each account's demo notifications. */
  demoNotifications = new Map<string, DemoNotificationSource>();

  private constructor(private readonly clock: Clock) {
    this.auth = new AuthState(clock);
    this.notify = new NotifyState(clock);
    this.mail = new MailState(clock);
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
    const notify = new NotifyState(this.clock);
    this.demoNotifications = seedDemoNotifications(notify, this.clock());
    const mail = new MailState(this.clock);
    seedDemoMail(mail, notify, this.clock());
    this.auth = auth;
    this.notify = notify;
    this.mail = mail;
    this.events.emit("reset");
  }
}

import type { Clock } from "./auth-state.js";
import type { DeviceRegistration, NotificationFields, NotificationRecord, NotifyToken } from "./notify-records.js";
import { newInstallationId, newSecretToken } from "./tokens.js";

/** Page size the client asks for; larger requests are capped. */
export const PAGE_SIZE = 30;
export const MAX_PAGE_SIZE = 100;
/** Most ids one delete request may name. */
export const DELETE_MAX_IDS = 100;
export const TOKEN_TTL_MS = 15 * 60 * 1000;
/** Expired tokens are remembered this long, so a late use is told "expired" rather than "unknown". */
export const EXPIRED_TOKEN_RETENTION_MS = 60 * 60 * 1000;

export type TokenCheck =
  { kind: "valid"; token: NotifyToken } | { kind: "expired"; token: NotifyToken } | { kind: "unknown" };

export interface NotificationPage {
  items: NotificationRecord[];
  /** The last listed id as text, or null when nothing older is left. */
  nextCursor: string | null;
}

/**
 * The notification service: each account's notifications, the bearer tokens
 * handed out to signed-in devices, and the installations registered for the
 * live connection. Archived notifications are kept but never listed.
 */
export class NotifyState {
  /** Off means the token endpoint answers 503, as when the service switches notifications off. */
  enabled = true;
  private nextNotificationId = 1;
  private nextRegistrationId = 1;
  /** Per account, in creation (= id) order. */
  private readonly byAccount = new Map<string, NotificationRecord[]>();
  private readonly tokens = new Map<string, NotifyToken>();
  private readonly registrations = new Map<number, DeviceRegistration>();
  /** Sign-in device id → the installation id the token reply names. */
  private readonly installations = new Map<number, string>();

  constructor(private readonly clock: Clock) {}

  private nowIso(): string {
    return new Date(this.clock()).toISOString();
  }

  // ---- notifications --------------------------------------------------------

  add(
    accountAddress: string,
    fields: NotificationFields,
    times: { createdAt?: string; readAt?: string | null } = {},
  ): NotificationRecord {
    const record: NotificationRecord = {
      id: this.nextNotificationId++,
      accountAddress,
      ...fields,
      createdAt: times.createdAt ?? this.nowIso(),
      readAt: times.readAt ?? null,
      archivedAt: null,
    };
    let list = this.byAccount.get(accountAddress);
    if (!list) {
      list = [];
      this.byAccount.set(accountAddress, list);
    }
    list.push(record);
    return record;
  }

  private all(accountAddress: string): NotificationRecord[] {
    return this.byAccount.get(accountAddress) ?? [];
  }

  /** Newest first, older than `before` when given. */
  page(accountAddress: string, limit: number, before: number | null): NotificationPage {
    const older = this.all(accountAddress).filter((n) => n.archivedAt === null && (before === null || n.id < before));
    older.reverse();
    const items = older.slice(0, limit);
    const more = older.length > items.length;
    return { items, nextCursor: more && items.length > 0 ? String(items[items.length - 1].id) : null };
  }

  /** What came after `afterId` (everything when null), oldest first. */
  newerThan(accountAddress: string, afterId: number | null): NotificationRecord[] {
    return this.all(accountAddress).filter((n) => n.archivedAt === null && (afterId === null || n.id > afterId));
  }

  unreadCount(accountAddress: string): number {
    let count = 0;
    for (const n of this.all(accountAddress)) if (n.archivedAt === null && n.readAt === null) count++;
    return count;
  }

  find(accountAddress: string, id: number): NotificationRecord | undefined {
    return this.all(accountAddress).find((n) => n.id === id);
  }

  /** Marks read (keeping an earlier read time); undefined when the account has no such notification. */
  markRead(accountAddress: string, id: number): NotificationRecord | undefined {
    const record = this.find(accountAddress, id);
    if (record) record.readAt ??= this.nowIso();
    return record;
  }

  /** Answers the ids that were unread. */
  readAll(accountAddress: string): number[] {
    const now = this.nowIso();
    const changed: number[] = [];
    for (const n of this.all(accountAddress)) {
      if (n.archivedAt === null && n.readAt === null) {
        n.readAt = now;
        changed.push(n.id);
      }
    }
    return changed;
  }

  archive(accountAddress: string, id: number): NotificationRecord | undefined {
    const record = this.find(accountAddress, id);
    if (record) record.archivedAt ??= this.nowIso();
    return record;
  }

  /** Deletes for good; ids the account does not have are skipped. Answers the ids deleted. */
  remove(accountAddress: string, ids: readonly number[]): number[] {
    const wanted = new Set(ids);
    const list = this.all(accountAddress);
    const removed = list.filter((n) => wanted.has(n.id)).map((n) => n.id);
    if (removed.length > 0)
      this.byAccount.set(
        accountAddress,
        list.filter((n) => !wanted.has(n.id)),
      );
    return removed;
  }

  // ---- tokens ---------------------------------------------------------------

  issueToken(accountAddress: string, deviceId: number): NotifyToken {
    this.purgeTokens();
    const expiresAtMs = Math.floor((this.clock() + TOKEN_TTL_MS) / 1000) * 1000;
    const token: NotifyToken = { value: newSecretToken(), accountAddress, deviceId, expiresAtMs };
    this.tokens.set(token.value, token);
    return token;
  }

  checkToken(value: string | undefined): TokenCheck {
    const token = value ? this.tokens.get(value) : undefined;
    if (!token) return { kind: "unknown" };
    return token.expiresAtMs <= this.clock() ? { kind: "expired", token } : { kind: "valid", token };
  }

  /** Ends every still valid token of the account now; answers them. */
  expireTokens(accountAddress: string): NotifyToken[] {
    const now = this.clock();
    const expired: NotifyToken[] = [];
    for (const token of this.tokens.values()) {
      if (token.accountAddress === accountAddress && token.expiresAtMs > now) {
        token.expiresAtMs = now;
        expired.push(token);
      }
    }
    return expired;
  }

  /** The stable installation id of a signed-in device. */
  installationId(deviceId: number): string {
    let id = this.installations.get(deviceId);
    if (!id) {
      id = newInstallationId();
      this.installations.set(deviceId, id);
    }
    return id;
  }

  private purgeTokens(): void {
    const cutoff = this.clock() - EXPIRED_TOKEN_RETENTION_MS;
    for (const [value, token] of this.tokens) if (token.expiresAtMs <= cutoff) this.tokens.delete(value);
  }

  // ---- device registrations -------------------------------------------------

  /** Registering an installation again updates it and keeps its id. */
  register(accountAddress: string, installationId: string, platform: string, name: string): DeviceRegistration {
    for (const existing of this.registrations.values()) {
      if (existing.accountAddress === accountAddress && existing.installationId === installationId) {
        existing.platform = platform;
        existing.name = name;
        return existing;
      }
    }
    const registration: DeviceRegistration = {
      id: this.nextRegistrationId++,
      accountAddress,
      installationId,
      platform,
      name,
      createdAt: this.nowIso(),
    };
    this.registrations.set(registration.id, registration);
    return registration;
  }

  registration(accountAddress: string, id: number): DeviceRegistration | undefined {
    const registration = this.registrations.get(id);
    return registration?.accountAddress === accountAddress ? registration : undefined;
  }
}

import type { Clock } from "./auth-state.js";
import {
  foldForSearch,
  type BlockedSender,
  type NewMessage,
  type ReceivedFolder,
  type ReceivedMessage,
  type SentMessage,
  type StoredAttachment,
} from "./mail-records.js";

/** Ids of messages that no demo notification names start here (notifications name 1001…, 2001…). */
const FIRST_MESSAGE_ID = 100001;

interface Mailbox {
  received: Map<string, ReceivedMessage>;
  sent: Map<string, SentMessage>;
  blocked: BlockedSender[];
}

export interface ListOptions {
  q?: string;
  favoritesOnly?: boolean;
}

export type ReceivedChange = Partial<Pick<ReceivedMessage, "folder" | "isFavorite" | "isImportant">>;

function matches(searchText: string, q: string | undefined): boolean {
  return q === undefined || searchText.includes(foldForSearch(q));
}

function newestFirst(a: { sentAt: string; seq: number }, b: { sentAt: string; seq: number }): number {
  if (a.sentAt !== b.sentAt) return a.sentAt < b.sentAt ? 1 : -1;
  return b.seq - a.seq;
}

/**
 * Every account's mail: received messages in INBOX, SPAM and TRASH, sent
 * messages, blocked senders, and the attachments of all of them. Also counts
 * how often each account asked for its unread count, so tests can see the
 * panel's polling from outside.
 */
export class MailState {
  private readonly boxes = new Map<string, Mailbox>();
  private readonly countRequests = new Map<string, number>();
  /** Attachment id → the account whose message holds it, and the attachment. */
  private readonly attachmentIndex = new Map<string, { owner: string; attachment: StoredAttachment }>();
  private nextMessageId = FIRST_MESSAGE_ID;
  private nextAttachmentId = 1;
  private nextBlockedId = 1;
  private seq = 0;

  constructor(private readonly clock: Clock) {}

  private nowIso(): string {
    return new Date(this.clock()).toISOString();
  }

  private box(owner: string): Mailbox {
    let box = this.boxes.get(owner);
    if (!box) {
      box = { received: new Map(), sent: new Map(), blocked: [] };
      this.boxes.set(owner, box);
    }
    return box;
  }

  private storeAttachments(owner: string, message: NewMessage): StoredAttachment[] {
    return (message.attachments ?? []).map((a) => {
      const attachment: StoredAttachment = { ...a, id: String(this.nextAttachmentId++) };
      this.attachmentIndex.set(attachment.id, { owner, attachment });
      return attachment;
    });
  }

  private forgetAttachments(attachments: readonly StoredAttachment[]): void {
    for (const a of attachments) this.attachmentIndex.delete(a.id);
  }

  // ---- adding mail ------------------------------------------------------------

  /**
   * A received copy for `owner`. It goes to SPAM when the owner blocked the
   * sender, to INBOX otherwise, unless `folder` says where. `id` is for demo
   * messages that notifications point at.
   */
  receive(
    owner: string,
    message: NewMessage,
    options: { folder?: ReceivedFolder; readAt?: string | null; id?: string } = {},
  ): ReceivedMessage {
    const box = this.box(owner);
    const id = options.id ?? String(this.nextMessageId++);
    if (box.received.has(id) || box.sent.has(id)) throw new Error(`message id ${id} already used in ${owner}`);
    const record: ReceivedMessage = {
      kind: "received",
      id,
      owner,
      folder: options.folder ?? (this.isBlocked(owner, message.from) ? "SPAM" : "INBOX"),
      from: message.from,
      to: [...message.to],
      subject: message.subject,
      body: message.body,
      sentAt: message.sentAt ?? this.nowIso(),
      readAt: options.readAt ?? null,
      isFavorite: false,
      isImportant: false,
      attachments: this.storeAttachments(owner, message),
      seq: this.seq++,
      searchText: foldForSearch([message.from, ...message.to, message.subject, message.body].join("\n")),
    };
    box.received.set(id, record);
    return record;
  }

  /** The sender's copy in its sent list. */
  recordSent(owner: string, message: NewMessage): SentMessage {
    const id = String(this.nextMessageId++);
    const record: SentMessage = {
      kind: "sent",
      id,
      owner,
      to: [...message.to],
      subject: message.subject,
      body: message.body,
      sentAt: message.sentAt ?? this.nowIso(),
      attachments: this.storeAttachments(owner, message),
      seq: this.seq++,
      searchText: foldForSearch([...message.to, message.subject, message.body].join("\n")),
    };
    this.box(owner).sent.set(id, record);
    return record;
  }

  // ---- reading ----------------------------------------------------------------

  /** A received folder, newest first. */
  list(owner: string, folder: ReceivedFolder, options: ListOptions = {}): ReceivedMessage[] {
    const found: ReceivedMessage[] = [];
    for (const m of this.box(owner).received.values()) {
      if (m.folder === folder && (!options.favoritesOnly || m.isFavorite) && matches(m.searchText, options.q))
        found.push(m);
    }
    return found.sort(newestFirst);
  }

  listSent(owner: string, q?: string): SentMessage[] {
    return [...this.box(owner).sent.values()].filter((m) => matches(m.searchText, q)).sort(newestFirst);
  }

  received(owner: string, id: string): ReceivedMessage | undefined {
    return this.boxes.get(owner)?.received.get(id);
  }

  sent(owner: string, id: string): SentMessage | undefined {
    return this.boxes.get(owner)?.sent.get(id);
  }

  /** Opening a received message is what marks it read (an earlier read time is kept). */
  open(owner: string, id: string): ReceivedMessage | undefined {
    const message = this.received(owner, id);
    if (message) message.readAt ??= this.nowIso();
    return message;
  }

  /** An attachment of one of the account's messages. */
  attachment(owner: string, id: string): StoredAttachment | undefined {
    const entry = this.attachmentIndex.get(id);
    return entry?.owner === owner ? entry.attachment : undefined;
  }

  /** An attachment of any account (the test control). */
  anyAttachment(id: string): StoredAttachment | undefined {
    return this.attachmentIndex.get(id)?.attachment;
  }

  /** Unread messages in the inbox. */
  unreadCount(owner: string): number {
    let count = 0;
    for (const m of this.boxes.get(owner)?.received.values() ?? [])
      if (m.folder === "INBOX" && m.readAt === null) count++;
    return count;
  }

  /** The unread count as a client asks for it (counted). */
  readUnreadCount(owner: string): number {
    this.countRequests.set(owner, (this.countRequests.get(owner) ?? 0) + 1);
    return this.unreadCount(owner);
  }

  unreadCountRequests(owner: string): number {
    return this.countRequests.get(owner) ?? 0;
  }

  // ---- changing ---------------------------------------------------------------

  update(owner: string, id: string, change: ReceivedChange): ReceivedMessage | undefined {
    const message = this.received(owner, id);
    if (message) Object.assign(message, change);
    return message;
  }

  removeReceived(owner: string, id: string): boolean {
    const box = this.boxes.get(owner);
    const message = box?.received.get(id);
    if (!box || !message) return false;
    box.received.delete(id);
    this.forgetAttachments(message.attachments);
    return true;
  }

  removeSent(owner: string, id: string): boolean {
    const box = this.boxes.get(owner);
    const message = box?.sent.get(id);
    if (!box || !message) return false;
    box.sent.delete(id);
    this.forgetAttachments(message.attachments);
    return true;
  }

  /** Deletes every message of a received folder; answers how many. */
  empty(owner: string, folder: ReceivedFolder): number {
    const box = this.boxes.get(owner);
    if (!box) return 0;
    let count = 0;
    for (const message of [...box.received.values()]) {
      if (message.folder !== folder) continue;
      box.received.delete(message.id);
      this.forgetAttachments(message.attachments);
      count++;
    }
    return count;
  }

  // ---- blocked senders --------------------------------------------------------

  blocked(owner: string): readonly BlockedSender[] {
    return this.boxes.get(owner)?.blocked ?? [];
  }

  isBlocked(owner: string, sender: string): boolean {
    const key = sender.toLowerCase();
    return this.blocked(owner).some((b) => b.eveltoAddress === key);
  }

  /** Blocking an address twice keeps the first entry. */
  block(owner: string, sender: string): BlockedSender {
    const key = sender.trim().toLowerCase();
    const box = this.box(owner);
    const existing = box.blocked.find((b) => b.eveltoAddress === key);
    if (existing) return existing;
    const entry = { id: String(this.nextBlockedId++), eveltoAddress: key };
    box.blocked.push(entry);
    return entry;
  }

  unblock(owner: string, id: string): boolean {
    const box = this.boxes.get(owner);
    const at = box?.blocked.findIndex((b) => b.id === id) ?? -1;
    if (!box || at < 0) return false;
    box.blocked.splice(at, 1);
    return true;
  }

  /** Everything of one account, for the test control. */
  mailbox(owner: string): { received: ReceivedMessage[]; sent: SentMessage[]; blocked: readonly BlockedSender[] } {
    const box = this.box(owner);
    return {
      received: [...box.received.values()].sort(newestFirst),
      sent: [...box.sent.values()].sort(newestFirst),
      blocked: box.blocked,
    };
  }
}

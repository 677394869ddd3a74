import { act, render } from "@testing-library/react";
import { vi } from "vitest";
import type { NotificationItem } from "../../lib/types";
import { createListenerSet } from "../../lib/listenerSet";
import { NotifyContext, type NotifyContextValue } from "../../notify/NotifyContext";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";
import type { MailDetail, MailListItem } from "../mailTypes";
import { MailView, type MailViewProps } from "../MailView";

// A small mailbox behind the API commands, as the back end passes the
// service's answers on. Each folder answers its list whatever the query says;
// tests read the paths that were asked for.

export const NETWORK_FAILURE = JSON.stringify({ error: "NETWORK_ERROR", message: "Could not connect to server" });
export const NETWORK_TEXT = "Velto sunucularına ulaşılamıyor. İnternet bağlantınızı kontrol edin.";

export const httpFailure = (status: number, body: unknown = null): string => JSON.stringify({ body, status });

/** A received message as the service keeps it: with the folder it lies in. */
type StoredMessage = MailDetail & { folder?: string };

const received = (id: string, folder: string, fields: Partial<MailDetail> = {}): StoredMessage => ({
  id,
  from: `${id}@velto.example`,
  subject: `Konu ${id}`,
  sentAt: "2025-03-01T09:30:00.000Z",
  readAt: "2025-03-01T10:00:00.000Z",
  isFavorite: false,
  isImportant: false,
  body: `Gövde ${id}`,
  attachments: [],
  folder,
  ...fields,
});

export function makeMailbox() {
  const details: StoredMessage[] = [
    received("m1", "INBOX", {
      from: "ayse@velto.example",
      subject: "Toplantı notları",
      readAt: null,
      body: "Merhaba,\n  notlar ekte.",
      attachments: [{ id: "a1", filename: "rapor.pdf", sizeBytes: 1536 }],
    }),
    received("m2", "INBOX", { from: "mehmet@velto.example", subject: "Fatura", isFavorite: true, isImportant: true }),
    received("s1", "SPAM", { subject: "Kampanya" }),
    received("t1", "TRASH", { subject: "Eski duyuru" }),
  ];
  const sent: MailDetail[] = [
    {
      id: "o1",
      to: "zeynep@velto.example",
      subject: "Rapor",
      sentAt: "2025-03-02T08:00:00.000Z",
      body: "Rapor ekte.",
      attachments: [],
    },
  ];
  return { details, sent, unread: 3 };
}

export type Mailbox = ReturnType<typeof makeMailbox>;

const entry = ({ id, from, subject, sentAt, readAt, isFavorite }: MailDetail): MailListItem => ({
  id,
  from,
  subject,
  sentAt,
  readAt,
  isFavorite,
});
const sentEntry = ({ id, to, subject, sentAt }: MailDetail): MailListItem => ({ id, to, subject, sentAt });
const notFound = () => {
  throw httpFailure(404, { error: "MESSAGE_NOT_FOUND" });
};

/** Installs the fake bridge with the mailbox's answers; a test may replace any of them. */
export function installMailService(mailbox: Mailbox = makeMailbox()): FakeIpc {
  const ipc = installFakeIpc();
  ipc.handle("api_get", ({ path }: Record<string, unknown>) => {
    const p = String(path);
    if (p === "/mail/inbox/unread-count") return { count: mailbox.unread };
    if (p === "/mail/blocked") return [];
    if (p.startsWith("/mail/inbox?")) {
      const folder = new URLSearchParams(p.slice(p.indexOf("?") + 1)).get("folder");
      return mailbox.details.filter((d) => d.folder === folder).map(entry);
    }
    if (p === "/mail/sent" || p.startsWith("/mail/sent?")) return mailbox.sent.map(sentEntry);
    if (p.startsWith("/mail/inbox/")) {
      const detail = mailbox.details.find((d) => `/mail/inbox/${d.id}` === p) ?? notFound();
      if (!detail.readAt) detail.readAt = "2025-03-03T12:00:00.000Z";
      return { ...detail };
    }
    if (p.startsWith("/mail/sent/")) return { ...(mailbox.sent.find((d) => `/mail/sent/${d.id}` === p) ?? notFound()) };
    throw httpFailure(404, null);
  });
  for (const command of ["api_post", "api_patch", "api_delete"]) ipc.handle(command, null);
  return ipc;
}

/** A promise with its resolve and reject at hand. */
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Mounts the view inside a notification context whose listeners the test drives. */
export function renderMail(props: MailViewProps = {}) {
  const notifications = createListenerSet<NotificationItem>();
  const signals = createListenerSet<string>();
  const context: NotifyContextValue = {
    enabled: true,
    connected: true,
    items: [],
    unread: 0,
    nextCursor: null,
    reload: vi.fn(),
    loadMore: vi.fn(),
    markRead: vi.fn(),
    readAll: vi.fn(),
    archive: vi.fn(),
    remove: vi.fn(),
    open: vi.fn(),
    subscribe: notifications.add,
    subscribeSignals: signals.add,
  };
  const ui = (next: MailViewProps) => (
    <NotifyContext.Provider value={context}>
      <MailView {...next} />
    </NotifyContext.Provider>
  );
  const view = render(ui(props));
  return {
    ...view,
    rerender: (next: MailViewProps) => view.rerender(ui(next)),
    notify: (item: Partial<NotificationItem>) => act(() => notifications.emit(item as NotificationItem)),
    signal: (topic: string) => act(() => signals.emit(topic)),
  };
}

/**
 * The mailboxes, as far as the service keeps them so far: each account's
 * unread count in the inbox. Also counts how often each account asked for it,
 * so tests can see the panel's polling from outside.
 */
export class MailState {
  private readonly unread = new Map<string, number>();
  private readonly countRequests = new Map<string, number>();

  constructor(seed: Iterable<[string, number]> = []) {
    for (const [accountAddress, count] of seed) this.unread.set(accountAddress, count);
  }

  unreadCount(accountAddress: string): number {
    return this.unread.get(accountAddress) ?? 0;
  }

  /** The unread count as a client asks for it (counted). */
  readUnreadCount(accountAddress: string): number {
    this.countRequests.set(accountAddress, (this.countRequests.get(accountAddress) ?? 0) + 1);
    return this.unreadCount(accountAddress);
  }

  unreadCountRequests(accountAddress: string): number {
    return this.countRequests.get(accountAddress) ?? 0;
  }

  /** New unread mail arrived; answers the unread count. */
  deliver(accountAddress: string, count: number): number {
    const unread = this.unreadCount(accountAddress) + count;
    this.unread.set(accountAddress, unread);
    return unread;
  }
}

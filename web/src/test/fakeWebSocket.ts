import { vi } from "vitest";

// A stand-in for the page's WebSocket. Nothing happens on its own: a test
// opens it, delivers frames and closes it from the service's side, and reads
// what the client sent.

export class FakeWebSocket {
  static readonly CONNECTING = 0;
  static readonly OPEN = 1;
  static readonly CLOSING = 2;
  static readonly CLOSED = 3;

  /** Every socket created since `install`, in order. */
  static instances: FakeWebSocket[] = [];
  /** Makes the constructor throw, as the page does for a URL its policy refuses. */
  static refuse: ((url: string) => boolean) | null = null;

  readonly url: string;
  readyState = FakeWebSocket.CONNECTING;
  /** Frames the client sent, parsed as JSON. */
  readonly sent: unknown[] = [];
  /** The code the client closed with, if it did. */
  closedWith: number | undefined;

  onopen: ((event: Event) => void) | null = null;
  onmessage: ((event: MessageEvent) => void) | null = null;
  onclose: ((event: CloseEvent) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;

  constructor(url: string) {
    if (FakeWebSocket.refuse?.(url)) {
      throw new DOMException(`Refused to connect to ${url}`, "SecurityError");
    }
    this.url = url;
    FakeWebSocket.instances.push(this);
  }

  send(data: string): void {
    if (this.readyState === FakeWebSocket.CONNECTING) throw new DOMException("still connecting", "InvalidStateError");
    if (this.readyState !== FakeWebSocket.OPEN) return;
    this.sent.push(JSON.parse(data));
  }

  close(code?: number): void {
    this.closedWith = code;
    if (this.readyState < FakeWebSocket.CLOSING) this.readyState = FakeWebSocket.CLOSING;
  }

  // Service side.

  open(): void {
    this.readyState = FakeWebSocket.OPEN;
    this.onopen?.(new Event("open"));
  }

  /** Delivers a frame: an object is sent as its JSON text, a text as it is. */
  receive(frame: unknown): void {
    const data = typeof frame === "string" ? frame : frame instanceof ArrayBuffer ? frame : JSON.stringify(frame);
    this.onmessage?.(new MessageEvent("message", { data }));
  }

  /** The connection ends with `code` (the close event of a close the client asked for, too). */
  serverClose(code: number): void {
    this.readyState = FakeWebSocket.CLOSED;
    this.onclose?.(new CloseEvent("close", { code }));
  }

  static latest(): FakeWebSocket {
    const socket = FakeWebSocket.instances.at(-1);
    if (!socket) throw new Error("no socket was opened");
    return socket;
  }

  /** The frames of a given type the client sent on this socket. */
  sentOfType(type: string): Record<string, unknown>[] {
    return this.sent.filter((m): m is Record<string, unknown> => (m as { type?: unknown }).type === type);
  }
}

/** Replaces the global WebSocket until `vi.unstubAllGlobals()`. */
export function installFakeWebSocket(): typeof FakeWebSocket {
  FakeWebSocket.instances = [];
  FakeWebSocket.refuse = null;
  vi.stubGlobal("WebSocket", FakeWebSocket);
  return FakeWebSocket;
}

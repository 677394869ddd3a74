import assert from "node:assert/strict";
import type * as wire from "@velto/wire";
import { after, afterEach, before, beforeEach } from "node:test";
import type { RunningServer } from "../server.js";
import { AppClient, IHSAN, loginBody, newDeviceBody, withServer, type Reply } from "./client.js";
import { LiveClient, notifySession, signIn, type Message } from "./notify.js";

export type DeviceItem = wire.Device;

export function ok<T>(res: Reply, status = 200): T {
  assert.equal(res.status, status, JSON.stringify(res.body));
  return res.body as T;
}

export async function devices(app: AppClient): Promise<DeviceItem[]> {
  return ok<DeviceItem[]>(await app.get("/api/devices"));
}

export async function currentDevice(app: AppClient): Promise<DeviceItem> {
  return (await devices(app)).find((d) => d.isCurrentDevice)!;
}

/** İhsan signed in on a device that he then makes his approval device, as the devices view does. */
export async function approvalDeviceApp(origin: string): Promise<AppClient> {
  const app = await signIn(origin, IHSAN);
  const { id } = await currentDevice(app);
  ok(await app.patch(`/api/devices/${id}/approval-device`, { enabled: true }));
  return app;
}

/** A second panel's sign-in up to the approval wait: login → UNKNOWN_DEVICE → new-device. */
export async function waitingSignIn(
  origin: string,
  who = IHSAN,
  clientName = "İkinci Panel",
): Promise<{ app: AppClient; approvalId: string }> {
  const app = new AppClient(origin);
  const login = await app.post("/api/auth/login", { ...loginBody(who.address, who.password), clientName });
  assert.equal(login.status, 403);
  const res = ok<{ status: string; approvalId: string }>(
    await app.post("/api/auth/login/new-device", { ...newDeviceBody(who.address, who.password), clientName }),
  );
  assert.equal(res.status, "PENDING_APPROVAL");
  return { app, approvalId: res.approvalId };
}

/** The app's live socket, authenticated; the catch-up frames are taken. */
export async function liveSocket(origin: string, app: AppClient): Promise<LiveClient> {
  const { token, deviceId } = await notifySession(origin, app);
  return (await LiveClient.live(token, deviceId)).client;
}

/**
 * One service for a test file, its data re-seeded before each test, and the
 * live sockets a test opens (`live`) closed after it.
 */
export function liveServerSuite(): { readonly server: RunningServer; live(app: AppClient): Promise<LiveClient> } {
  let server: RunningServer | undefined;
  const sockets: LiveClient[] = [];
  before(async () => {
    server = await withServer();
  });
  after(() => server?.close());
  beforeEach(() => server!.store.reset());
  afterEach(async () => {
    for (const client of sockets.splice(0)) if (client.socket.readyState !== client.socket.CLOSED) await client.close();
  });
  return {
    get server() {
      return server!;
    },
    async live(app) {
      const client = await liveSocket(server!.origin, app);
      sockets.push(client);
      return client;
    },
  };
}

/** The next frames up to and including the first signal: the notifications pushed before it and its topic. */
export async function untilSignal(client: LiveClient): Promise<{ pushed: Message[]; topic: string }> {
  const pushed: Message[] = [];
  for (;;) {
    const message = await client.next();
    if (message.type === "signal") return { pushed, topic: message.topic as string };
    pushed.push(message);
  }
}

/** A one-part form as the app's avatar upload sends it. */
export function avatarForm(bytes: Uint8Array, part = "avatar"): FormData {
  const form = new FormData();
  form.append(part, new Blob([bytes], { type: "image/jpeg" }), "avatar.jpg");
  return form;
}

export const JPEG_HEAD = [0xff, 0xd8, 0xff, 0xe0];
export const PNG_HEAD = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

/** `size` bytes that start with `head` and go on with a pattern that covers every byte value. */
export function picture(head: number[], size: number): Buffer {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i++) bytes[i] = i < head.length ? head[i] : (i * 31 + (i >> 8)) & 0xff;
  return bytes;
}

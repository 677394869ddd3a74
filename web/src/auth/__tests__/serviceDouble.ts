import { act } from "@testing-library/react";
import { vi } from "vitest";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";
import type { Me } from "../../lib/types";

// Routes the bridge's api_get / api_post commands by path, so a test describes
// the service as a table of answers. A reply function may throw a failure text
// (as the back end rejects) or return a promise to control when it settles.

export type Reply = (body: unknown) => unknown;

export interface ServiceDouble {
  ipc: FakeIpc;
  get(path: string, reply: Reply | unknown): void;
  post(path: string, reply: Reply | unknown): void;
  /** The paths of api_get / api_post calls, in order. */
  requests(): string[];
  /** The bodies posted to one path. */
  posted(path: string): unknown[];
}

/** The failure text the back end gives for an answer outside 200-299. */
export function httpFailure(status: number, body: unknown = null): string {
  return JSON.stringify({ status, body });
}

export const NETWORK_FAILURE = JSON.stringify({ error: "NETWORK_ERROR", message: "connection refused" });

export const PROFILE: Me = {
  current: {
    eveltoAddress: "ayse@evelto.com",
    eKimlik: "12345678901",
    accountType: "PERSONAL",
    locale: "tr",
    createdAt: "2024-01-01T10:00:00Z",
    avatarUrl: null,
  },
  device: { deviceName: "Masaüstü", isApprovalDevice: false },
  linkedIdentities: [],
  studentProfile: null,
};

export function installService(): ServiceDouble {
  const ipc = installFakeIpc();
  const routes = { api_get: new Map<string, Reply>(), api_post: new Map<string, Reply>() };

  for (const command of ["api_get", "api_post"] as const) {
    ipc.handle(command, (args: Record<string, unknown>) => {
      const path = String(args.path);
      const reply = routes[command].get(path);
      if (!reply) throw httpFailure(404, { error: "NOT_FOUND", message: `${path} yok` });
      return reply(args.body);
    });
  }
  const set = (command: keyof typeof routes) => (path: string, reply: Reply | unknown) =>
    void routes[command].set(path, typeof reply === "function" ? (reply as Reply) : () => reply);

  return {
    ipc,
    get: set("api_get"),
    post: set("api_post"),
    requests: () =>
      ipc.invoke.mock.calls
        .filter(([name]) => name === "api_get" || name === "api_post")
        .map(([, args]) => String(args?.path)),
    posted: (path) =>
      ipc
        .calls("api_post")
        .filter((a) => a.path === path)
        .map((a) => a.body),
  };
}

/** A reply function that always fails with the given text. */
export function failing(text: string): Reply {
  return () => {
    throw text;
  };
}

/** Lets pending bridge promises settle and advances fake time by `ms`, inside act. */
export async function advance(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

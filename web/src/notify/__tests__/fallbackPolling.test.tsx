import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SettingsProvider, useSettings } from "../../settings/SettingsProvider";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";
import { runFallbackPoll, type PollBaselines } from "../fallbackPoll";
import { useFallbackPolling } from "../useFallbackPolling";
import { httpFailure, installGrantedNotifications } from "./notifyService";

const MAIL = "/mail/inbox/unread-count";
const APPROVALS = "/auth/login/approval/pending";
const FAIL = Symbol("fail");

type Answer = unknown | typeof FAIL;

/** Runs one poll per step against scripted answers and collects what was announced. */
async function pollSequence(isApprovalDevice: boolean, steps: { mail: Answer; approvals?: Answer }[]) {
  const baselines: PollBaselines = { mail: null, approvals: null };
  const shown: string[][] = [];
  const asked: string[] = [];
  for (const step of steps) {
    await runFallbackPoll(baselines, isApprovalDevice, {
      apiGet: async (path) => {
        asked.push(path);
        const answer = path === MAIL ? step.mail : step.approvals;
        if (answer === FAIL) throw new Error("Velto sunucularına ulaşılamıyor.");
        return answer;
      },
      showSystemNotification: (title, body) => void shown.push([title, body]),
    });
  }
  return { shown, asked };
}

describe("a fallback poll", () => {
  it.each<[string, Answer[], string[]]>([
    [
      "4, 5, 8, 2, 3",
      [{ count: 4 }, { count: 5 }, { count: 8 }, { count: 2 }, { count: 3 }],
      ["1 yeni mesajınız var.", "3 yeni mesajınız var.", "1 yeni mesajınız var."],
    ],
    ["a failed first poll, then 6", [FAIL, { count: 6 }], []],
    ["6, a failure, then 9", [{ count: 6 }, FAIL, { count: 9 }], ["3 yeni mesajınız var."]],
    [
      "answers without a usable count",
      [{ count: 2 }, { count: "5" }, "7", null, { count: 3 }],
      ["1 yeni mesajınız var."],
    ],
  ])("mail counts %s", async (_name, counts, bodies) => {
    const { shown } = await pollSequence(
      false,
      counts.map((mail) => ({ mail })),
    );
    expect(shown).toEqual(bodies.map((body) => ["Yeni Velto Mail", body]));
  });

  const request = (id: number, name: string) => ({
    id,
    requestingDeviceName: name,
    requestedAt: "2025-03-01T10:00:00Z",
  });

  it.each<[string, Answer[], string[]]>([
    [
      "{7} then {7, 9, 10}",
      [[request(7, "Eski")], [request(7, "Eski"), request(9, "Ofis PC"), request(10, "Telefon")]],
      ["Ofis PC", "Telefon"],
    ],
    ["a request that goes away and comes back", [[request(7, "A")], [], [request(7, "A")]], ["A"]],
    ["a failure keeps the baseline", [[request(7, "A")], FAIL, [request(7, "A"), request(8, "B")]], ["B"]],
    [
      "answers that are not lists, and requests without ids",
      [[], { id: 3 }, [{ requestingDeviceName: "kimliksiz" }, request(4, "D")]],
      ["D"],
    ],
  ])("sign-in requests %s on the approval device", async (_name, answers, devices) => {
    const { shown } = await pollSequence(
      true,
      answers.map((approvals) => ({ mail: { count: 0 }, approvals })),
    );
    expect(shown).toEqual(
      devices.map((name) => ["Yeni cihazdan giriş isteği", `${name} bu hesaba giriş yapmak istiyor.`]),
    );
  });

  const requests = (from: number, count: number) =>
    Array.from({ length: count }, (_, i) => request(from + i, `Cihaz ${from + i}`));
  const signIn = (id: number) => `Cihaz ${id} bu hesaba giriş yapmak istiyor.`;

  it.each<[string, { mail: Answer; approvals: Answer }[], string[][]]>([
    [
      "3,000 new requests",
      [
        { mail: { count: 0 }, approvals: [] },
        { mail: { count: 0 }, approvals: requests(1, 3000) },
      ],
      [...[1, 2, 3, 4, 5].map((id) => ["Yeni cihazdan giriş isteği", signIn(id)]), ["2995 yeni bildirim", ""]],
    ],
    [
      // New mail comes first and counts towards the five.
      "new mail and five new requests",
      [
        { mail: { count: 0 }, approvals: [] },
        { mail: { count: 40 }, approvals: requests(1, 5) },
      ],
      [
        ["Yeni Velto Mail", "40 yeni mesajınız var."],
        ...[1, 2, 3, 4].map((id) => ["Yeni cihazdan giriş isteği", signIn(id)]),
        ["1 yeni bildirim", ""],
      ],
    ],
    [
      "four new requests, then four more",
      [
        { mail: { count: 0 }, approvals: [] },
        { mail: { count: 0 }, approvals: requests(1, 4) },
        { mail: { count: 0 }, approvals: requests(1, 8) },
      ],
      [1, 2, 3, 4, 5, 6, 7, 8].map((id) => ["Yeni cihazdan giriş isteği", signIn(id)]),
    ],
  ])("raises at most five notifications and a summary for %s in one poll", async (_name, steps, raised) => {
    expect((await pollSequence(true, steps)).shown).toEqual(raised);
  });

  it("asks for sign-in requests after mail, whatever mail answered, and only on the approval device", async () => {
    expect((await pollSequence(true, [{ mail: FAIL, approvals: [] }])).asked).toEqual([MAIL, APPROVALS]);
    expect((await pollSequence(false, [{ mail: { count: 1 }, approvals: [] }])).asked).toEqual([MAIL]);
  });
});

describe("useFallbackPolling", () => {
  let ipc: FakeIpc;
  let mailCount: number;
  let shown: { title: string; body?: string }[];
  let settings: ReturnType<typeof useSettings>;

  const wrapper = ({ children }: { children: ReactNode }) => <SettingsProvider>{children}</SettingsProvider>;
  const mailRequests = () => ipc.calls("api_get").filter((a) => a.path === MAIL).length;

  function mountPolling(initial: { approval: boolean; active: boolean }) {
    return renderHook(
      ({ approval, active }) => {
        settings = useSettings();
        useFallbackPolling(approval, active);
      },
      { wrapper, initialProps: initial },
    );
  }

  const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

  beforeEach(() => {
    vi.useFakeTimers();
    ipc = installFakeIpc();
    mailCount = 4;
    ipc.handle("api_get", ({ path }: Record<string, unknown>) => {
      if (path === MAIL) return { count: mailCount };
      if (path === APPROVALS) return [];
      throw httpFailure(404);
    });
    shown = installGrantedNotifications();
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("asks nothing while the service is on or undecided", async () => {
    mountPolling({ approval: true, active: false });
    await advance(200_000);
    expect(ipc.invoke).not.toHaveBeenCalled();
  });

  it("asks at once, then every 45 s while the service is off", async () => {
    mountPolling({ approval: false, active: true });
    await advance(0);
    expect(mailRequests()).toBe(1);
    await advance(44_999);
    expect(mailRequests()).toBe(1);
    await advance(1);
    expect(mailRequests()).toBe(2);
    await advance(90_000);
    expect(mailRequests()).toBe(4);
  });

  it("starts a new cycle when the approval role changes", async () => {
    const hook = mountPolling({ approval: false, active: true });
    await advance(10_000);
    hook.rerender({ approval: true, active: true });
    await advance(0);
    expect(ipc.calls("api_get").map((a) => a.path)).toEqual([MAIL, MAIL, APPROVALS]);
    await advance(44_999);
    expect(mailRequests()).toBe(2);
  });

  it("stops with the preference and announces what came meanwhile when it is back on", async () => {
    mountPolling({ approval: false, active: true });
    await advance(0);
    act(() => settings.setNotificationsEnabled(false));
    mailCount = 6;
    await advance(200_000);
    expect(mailRequests()).toBe(1);
    act(() => settings.setNotificationsEnabled(true));
    await advance(0);
    expect(shown).toEqual([{ title: "Yeni Velto Mail", body: "2 yeni mesajınız var." }]);
  });

  it("keeps the baselines while the service comes and goes", async () => {
    const hook = mountPolling({ approval: false, active: true });
    await advance(0);
    hook.rerender({ approval: false, active: false });
    mailCount = 5;
    await advance(100_000);
    hook.rerender({ approval: false, active: true });
    await advance(0);
    expect(shown).toEqual([{ title: "Yeni Velto Mail", body: "1 yeni mesajınız var." }]);
  });
});

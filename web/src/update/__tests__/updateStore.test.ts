import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";
import { UPDATE_EVENT } from "../../lib/shell";
import type { UpdateState } from "../updateStore";

// The store is module state: every test loads a fresh copy.
type Store = typeof import("../updateStore");
let store: Store;
let ipc: FakeIpc;
let seen: UpdateState[];

/** Answers the next download with `events`, then `outcome` (a failure text rejects). */
function download(events: unknown[], outcome: { fail?: string } = {}) {
  ipc.handleOp("updater:download_and_install", async () => {
    for (const event of events) ipc.emit(UPDATE_EVENT, event);
    if (outcome.fail !== undefined) throw outcome.fail;
    return null;
  });
}

/** An updater:check answer that waits until the test releases it. */
function heldCheck() {
  let release!: (value: unknown) => void;
  ipc.handleOp("updater:check", () => new Promise((resolve) => (release = resolve)));
  return (value: unknown) => release(value);
}

beforeEach(async () => {
  vi.resetModules();
  store = await import("../updateStore");
  ipc = installFakeIpc();
  seen = [];
  store.subscribeUpdateState((state) => seen.push(state));
});

afterEach(() => {
  vi.useRealTimers();
});

describe("checkForUpdate", () => {
  it.each<[string, () => void, UpdateState[]]>([
    ["no update", () => ipc.handleOp("updater:check", null), [{ kind: "checking" }, { kind: "up-to-date" }]],
    [
      "check fails",
      () => ipc.failOp("updater:check", "operation timed out"),
      [{ kind: "checking" }, { kind: "error", message: "Güncelleme denetlenemedi: operation timed out" }],
    ],
    [
      "offer without a content length",
      () => {
        ipc.handleOp("updater:check", { version: "4.12.0" });
        download([
          { event: "Started", data: {} },
          { event: "Progress", data: { chunkLength: 500 } },
          { event: "Finished" },
        ]);
      },
      [
        { kind: "checking" },
        { kind: "downloading", version: "4.12.0", percent: null },
        { kind: "downloading", version: "4.12.0", percent: null },
        { kind: "ready", version: "4.12.0" },
      ],
    ],
    [
      "install fails",
      () => {
        ipc.handleOp("updater:check", { version: "4.12.0" });
        download([{ event: "Started", data: { contentLength: 10 } }], { fail: "signature verification failed" });
      },
      [
        { kind: "checking" },
        { kind: "downloading", version: "4.12.0", percent: null },
        { kind: "error", message: "Güncelleme kurulamadı: signature verification failed" },
      ],
    ],
  ])("%s", async (_name, arrange, states) => {
    arrange();
    await store.checkForUpdate();
    expect(seen).toEqual(states);
    expect(store.getUpdateState()).toEqual(states.at(-1));
    expect(ipc.listenerCount(UPDATE_EVENT)).toBe(0);
  });

  it("reports 25, 50, 75 and 100 percent for four quarter chunks, uncapped past the total", async () => {
    ipc.handleOp("updater:check", { version: "4.12.0" });
    const chunk = { event: "Progress", data: { chunkLength: 250_000 } };
    download([
      { event: "Started", data: { contentLength: 1_000_000 } },
      chunk,
      chunk,
      chunk,
      chunk,
      chunk,
      { event: "Finished" },
    ]);
    await store.checkForUpdate();
    const percents = seen.flatMap((state) => (state.kind === "downloading" ? [state.percent] : []));
    expect(percents).toEqual([null, 25, 50, 75, 100, 125]);
    expect(store.getUpdateState()).toEqual({ kind: "ready", version: "4.12.0" });
  });

  it("rounds halves upward and asks the updater with a 30 s time-out", async () => {
    ipc.handleOp("updater:check", { version: "4.12.0" });
    download([
      { event: "Started", data: { contentLength: 200 } },
      { event: "Progress", data: { chunkLength: 1 } },
    ]);
    await store.checkForUpdate();
    expect(seen[2]).toEqual({ kind: "downloading", version: "4.12.0", percent: 1 });
    expect(ipc.op).toHaveBeenCalledWith("updater:check", { timeout: 30000 });
  });

  it("joins a running check: one request reaches the updater and both callers resolve together", async () => {
    const release = heldCheck();
    const scheduled = store.checkForUpdate();
    const manual = store.checkForUpdate();
    expect(manual).toBe(scheduled);
    release(null);
    await Promise.all([scheduled, manual]);
    expect(ipc.op.mock.calls.filter(([name]) => name === "updater:check")).toHaveLength(1);

    // Once settled, the next call starts a new check.
    ipc.handleOp("updater:check", null);
    await store.checkForUpdate();
    expect(ipc.op.mock.calls.filter(([name]) => name === "updater:check")).toHaveLength(2);
  });

  it.each<[string, UpdateState]>([
    ["ready", { kind: "ready", version: "4.12.0" }],
    ["downloading", { kind: "downloading", version: "4.12.0", percent: 40 }],
  ])("while %s, makes no check", async (_name, state) => {
    ipc.handleOp("updater:check", null);
    store.setUpdateState(state);
    await store.checkForUpdate();
    expect(ipc.op).not.toHaveBeenCalled();
    expect(store.getUpdateState()).toBe(state);
  });

  it("never rejects when the bridge itself is missing", async () => {
    ipc.uninstall();
    await expect(store.checkForUpdate()).resolves.toBeUndefined();
    expect(store.getUpdateState()).toEqual({
      kind: "error",
      message: "Güncelleme denetlenemedi: Velto IPC bridge is not available",
    });
  });
});

describe("store", () => {
  it("calls subscribers in order with each new value until they unsubscribe", () => {
    const order: string[] = [];
    const offA = store.subscribeUpdateState(() => order.push("a"));
    store.subscribeUpdateState(() => order.push("b"));
    store.setUpdateState({ kind: "checking" });
    offA();
    store.setUpdateState({ kind: "up-to-date" });
    expect(order).toEqual(["a", "b", "b"]);
    expect(seen).toEqual([{ kind: "checking" }, { kind: "up-to-date" }]);
  });
});

describe("startUpdateSchedule", () => {
  beforeEach(() => vi.useFakeTimers());

  const checks = () => ipc.op.mock.calls.filter(([name]) => name === "updater:check").length;

  /** Advances the clock and lets the check that fires settle. */
  async function after(ms: number) {
    await vi.advanceTimersByTimeAsync(ms);
  }

  it("checks after 10 s, then 6 h after a good check and 30 min after a failed one", async () => {
    ipc.handleOp("updater:check", null);
    const stop = store.startUpdateSchedule();

    await after(9_999);
    expect(checks()).toBe(0);
    await after(1);
    expect(checks()).toBe(1);
    expect(store.getUpdateState().kind).toBe("up-to-date");

    ipc.failOp("updater:check", "network down");
    await after(21_600_000 - 1);
    expect(checks()).toBe(1);
    await after(1);
    expect(checks()).toBe(2);
    expect(store.getUpdateState().kind).toBe("error");

    // After the failure: 30 minutes; a later success returns to 6 hours.
    ipc.handleOp("updater:check", null);
    await after(1_800_000 - 1);
    expect(checks()).toBe(2);
    await after(1);
    expect(checks()).toBe(3);
    await after(1_800_000);
    expect(checks()).toBe(3);
    await after(21_600_000 - 1_800_000);
    expect(checks()).toBe(4);
    stop();
  });

  it("times the next check from the end of the previous one", async () => {
    let release!: (value: unknown) => void;
    ipc.handleOp("updater:check", () => new Promise((resolve) => (release = resolve)));
    const stop = store.startUpdateSchedule();
    await after(10_000);
    await after(25_000);
    release(null);
    await after(0);
    await after(21_600_000 - 1);
    expect(checks()).toBe(1);
    await after(1);
    expect(checks()).toBe(2);
    stop();
  });

  it("counts a check skipped while ready like any other: the next one 6 h later", async () => {
    store.setUpdateState({ kind: "ready", version: "4.12.0" });
    const stop = store.startUpdateSchedule();
    const spy = vi.spyOn(globalThis, "setTimeout");
    await after(10_000);
    expect(spy.mock.calls.map(([, ms]) => ms)).toEqual([21_600_000]);
    expect(ipc.op).not.toHaveBeenCalled();
    stop();
  });

  it("after stop, a running check completes but schedules nothing", async () => {
    const release = heldCheck();
    const stop = store.startUpdateSchedule();
    await after(10_000);
    stop();
    release(null);
    await after(0);
    expect(store.getUpdateState().kind).toBe("up-to-date");
    expect(vi.getTimerCount()).toBe(0);
    await after(21_600_000 * 2);
    expect(checks()).toBe(1);
  });

  it("a stop before the first check leaves no timer", () => {
    const stop = store.startUpdateSchedule();
    stop();
    expect(vi.getTimerCount()).toBe(0);
  });
});

import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NotificationItem } from "../../lib/types";
import type { NotifyContextValue } from "../NotifyContext";
import { NotifyContext } from "../NotifyContext";
import { createListenerSet } from "../../lib/listenerSet";
import { useNotifySubscription } from "../useNotifySubscription";
import { useSignals } from "../useSignals";
import { makeItem } from "./notifyService";

// The hooks against a context whose listener sets the test drives directly.
let notifications: ReturnType<typeof createListenerSet<NotificationItem>>;
let signals: ReturnType<typeof createListenerSet<string>>;
let context: NotifyContextValue;

function Signals({ topics, callback }: { topics: readonly string[]; callback: () => void }) {
  useSignals(topics, callback);
  return null;
}

function Subscription({
  predicate,
  callback,
}: {
  predicate: (item: NotificationItem) => boolean;
  callback: () => void;
}) {
  useNotifySubscription(predicate, callback);
  return null;
}

function mount(ui: React.ReactElement) {
  const view = render(<NotifyContext.Provider value={context}>{ui}</NotifyContext.Provider>);
  return {
    ...view,
    rerender: (next: React.ReactElement) =>
      view.rerender(<NotifyContext.Provider value={context}>{next}</NotifyContext.Provider>),
  };
}

const signal = (topic: string) => act(() => signals.emit(topic));
const push = (item: NotificationItem) => act(() => notifications.emit(item));

beforeEach(() => {
  vi.useFakeTimers();
  notifications = createListenerSet<NotificationItem>();
  signals = createListenerSet<string>();
  context = {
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
    subscribe: vi.fn(notifications.add),
    subscribeSignals: vi.fn(signals.add),
  };
});

afterEach(() => {
  vi.useRealTimers();
});

describe("useSignals", () => {
  const TOPICS = ["velto_id.profile", "velto_id.account", "velto_id.devices"];

  it.each<[string, [number, string][], number[]]>([
    // signals at times (ms) → times at which the callback ran
    [
      "three within 100 ms give one call 250 ms after the first",
      [
        [0, "velto_id.profile"],
        [50, "velto_id.devices"],
        [100, "velto_id.account"],
      ],
      [250],
    ],
    ["a signal for another topic gives none", [[0, "velto_mail.mailbox"]], []],
    [
      "later signals do not postpone the call",
      [
        [0, "velto_id.profile"],
        [240, "velto_id.profile"],
      ],
      [250],
    ],
    [
      "a signal after the call starts a new window",
      [
        [0, "velto_id.profile"],
        [300, "velto_id.profile"],
      ],
      [250, 550],
    ],
  ])("%s", async (_name, timeline, expected) => {
    const calls: number[] = [];
    const start = Date.now();
    mount(<Signals topics={TOPICS} callback={() => calls.push(Date.now() - start)} />);
    let now = 0;
    for (const [at, topic] of timeline) {
      await act(() => vi.advanceTimersByTimeAsync(at - now));
      now = at;
      signal(topic);
    }
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(calls).toEqual(expected);
  });

  it("drops the pending call of a component that unmounts during the window", async () => {
    const callback = vi.fn();
    const view = mount(<Signals topics={TOPICS} callback={callback} />);
    signal("velto_id.profile");
    view.unmount();
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(callback).not.toHaveBeenCalled();
  });

  it("keeps the subscription for a new list of the same topics and calls the latest callback", async () => {
    const first = vi.fn();
    const latest = vi.fn();
    const view = mount(<Signals topics={["a", "b"]} callback={first} />);
    signal("a");
    view.rerender(<Signals topics={["a", "b"]} callback={latest} />);
    await act(() => vi.advanceTimersByTimeAsync(250));
    expect(context.subscribeSignals).toHaveBeenCalledTimes(1);
    expect(first).not.toHaveBeenCalled();
    expect(latest).toHaveBeenCalledTimes(1);
  });

  it("resubscribes when the topics change, dropping the pending call", async () => {
    const callback = vi.fn();
    const view = mount(<Signals topics={["a"]} callback={callback} />);
    signal("a");
    view.rerender(<Signals topics={["b"]} callback={callback} />);
    signal("a");
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(callback).not.toHaveBeenCalled();
    signal("b");
    await act(() => vi.advanceTimersByTimeAsync(250));
    expect(callback).toHaveBeenCalledTimes(1);
  });
});

describe("useNotifySubscription", () => {
  it("subscribes once and applies the latest predicate and callback", () => {
    const first = vi.fn();
    const latest = vi.fn();
    const view = mount(<Subscription predicate={(item) => item.application_id === "velto_mail"} callback={first} />);
    view.rerender(
      <Subscription predicate={(item) => item.event_type === "velto_id.os.crash_reported"} callback={latest} />,
    );

    push(makeItem(1, { application_id: "velto_mail" }));
    push(makeItem(2, { event_type: "velto_id.os.crash_reported" }));
    expect(context.subscribe).toHaveBeenCalledTimes(1);
    expect(first).not.toHaveBeenCalled();
    expect(latest).toHaveBeenCalledTimes(1);
    expect(latest).toHaveBeenCalledWith();

    view.unmount();
    push(makeItem(3, { event_type: "velto_id.os.crash_reported" }));
    expect(latest).toHaveBeenCalledTimes(1);
  });
});

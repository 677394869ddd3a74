import { AMBIENT_IDLE_MS, watchAmbientMotion } from "../ambientMotion";

const motion = () => document.documentElement.dataset.motion;
const pointerMove = () => window.dispatchEvent(new Event("pointermove"));

describe("watchAmbientMotion", () => {
  let focused: boolean;
  let hidden: boolean;
  let stop: () => void;

  beforeEach(() => {
    vi.useFakeTimers();
    focused = true;
    hidden = false;
    vi.spyOn(document, "hasFocus").mockImplementation(() => focused);
    vi.spyOn(document, "hidden", "get").mockImplementation(() => hidden);
    delete document.documentElement.dataset.motion;
    stop = watchAmbientMotion();
  });
  afterEach(() => {
    stop();
    document.body.replaceChildren();
    vi.useRealTimers();
  });

  const blurWindow = () => {
    focused = false;
    window.dispatchEvent(new Event("blur"));
  };

  it("rests after loading until the window is used, then runs until it has gone untouched for the idle span", () => {
    expect(motion()).toBe("rest");
    pointerMove();
    expect(motion()).toBe("on");
    vi.advanceTimersByTime(AMBIENT_IDLE_MS - 1);
    expect(motion()).toBe("on");
    vi.advanceTimersByTime(1);
    expect(motion()).toBe("rest");
    // Nothing is left scheduled while resting.
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    ["a key", () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "a" }))],
    ["a pointer move", pointerMove],
    ["a pointer press", () => window.dispatchEvent(new Event("pointerdown"))],
    ["the wheel", () => window.dispatchEvent(new Event("wheel"))],
    ["the window's focus", () => window.dispatchEvent(new FocusEvent("focus"))],
  ])("%s wakes it and restarts the idle span", (_name, touch) => {
    touch();
    expect(motion()).toBe("on");
    vi.advanceTimersByTime(AMBIENT_IDLE_MS / 2);
    touch();
    // The first span's end has passed, the second's has not.
    vi.advanceTimersByTime(AMBIENT_IDLE_MS / 2 + 1);
    expect(motion()).toBe("on");
    vi.advanceTimersByTime(AMBIENT_IDLE_MS / 2);
    expect(motion()).toBe("rest");
  });

  it("keeps one timer however much input arrives", () => {
    for (let i = 0; i < 50; i++) pointerMove();
    expect(vi.getTimerCount()).toBe(1);
  });

  it("rests at once when the window loses focus", () => {
    pointerMove();
    blurWindow();
    expect(motion()).toBe("rest");
  });

  it("rests at once when the window is hidden, also with focus and input, and runs again when shown and used", () => {
    pointerMove();
    hidden = true;
    document.dispatchEvent(new Event("visibilitychange"));
    expect(motion()).toBe("rest");
    pointerMove();
    expect(motion()).toBe("rest");
    hidden = false;
    pointerMove();
    expect(motion()).toBe("on");
  });

  it("runs in a window without focus while the pointer is over it", () => {
    blurWindow();
    document.documentElement.dispatchEvent(new MouseEvent("mouseenter"));
    expect(motion()).toBe("on");
    vi.advanceTimersByTime(AMBIENT_IDLE_MS);
    expect(motion()).toBe("rest");
    pointerMove();
    expect(motion()).toBe("on");
    document.documentElement.dispatchEvent(new MouseEvent("mouseleave"));
    expect(motion()).toBe("rest");
    pointerMove();
    expect(motion()).toBe("rest");
  });

  // A field that turned read-only would be announced as such and would refuse
  // text that comes without a key (an input method, a paste from a menu).
  it.each([
    ["a text field", '<input type="text">'],
    ["a password field", '<input type="password">'],
    ["a text area", "<textarea></textarea>"],
  ])("leaves %s that has the focus editable while the window rests", (_name, html) => {
    document.body.innerHTML = html;
    const element = document.body.firstElementChild as HTMLInputElement;
    element.focus();
    const changes: MutationRecord[] = [];
    const observer = new MutationObserver((records) => changes.push(...records));
    observer.observe(element, { attributes: true });
    vi.advanceTimersByTime(AMBIENT_IDLE_MS);
    expect(motion()).toBe("rest");
    blurWindow();
    focused = true;
    window.dispatchEvent(new FocusEvent("focus"));
    vi.advanceTimersByTime(AMBIENT_IDLE_MS);
    changes.push(...observer.takeRecords());
    observer.disconnect();
    expect(element.readOnly).toBe(false);
    expect(changes.map((change) => change.attributeName)).toEqual([]);
  });

  it("stops listening and leaves no timer once stopped", () => {
    pointerMove();
    stop();
    expect(vi.getTimerCount()).toBe(0);
    blurWindow();
    expect(motion()).toBe("on");
  });
});

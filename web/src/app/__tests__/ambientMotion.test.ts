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

  describe("the focused field's caret", () => {
    const field = (html: string) => {
      document.body.innerHTML = html;
      const element = document.body.firstElementChild as HTMLInputElement;
      element.focus();
      return element;
    };

    it.each([
      ["a text field", '<input type="text">'],
      ["a password field", '<input type="password">'],
      ["a text area", "<textarea></textarea>"],
    ])("%s is read-only while resting and editable again at the first input", (_name, html) => {
      const element = field(html);
      expect(motion()).toBe("on");
      vi.advanceTimersByTime(AMBIENT_IDLE_MS);
      expect(element.readOnly).toBe(true);
      // The key's own listeners already see an editable field.
      let editableForKey: boolean | undefined;
      element.addEventListener("keydown", () => (editableForKey = !element.readOnly));
      element.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true }));
      expect(editableForKey).toBe(true);
      expect(element.readOnly).toBe(false);
    });

    it("comes back when the window gets its focus again, and at stop", () => {
      const element = field('<input type="text">');
      blurWindow();
      expect(element.readOnly).toBe(true);
      focused = true;
      window.dispatchEvent(new FocusEvent("focus"));
      expect(element.readOnly).toBe(false);
      blurWindow();
      stop();
      expect(element.readOnly).toBe(false);
    });

    it.each([
      ["a read-only field", '<input type="text" readonly>'],
      ["a check box", '<input type="checkbox">'],
      ["a button", "<button>x</button>"],
    ])("leaves %s as it is", (_name, html) => {
      const element = field(html);
      vi.advanceTimersByTime(AMBIENT_IDLE_MS);
      expect(motion()).toBe("rest");
      expect(element.hasAttribute("readonly")).toBe(html.includes("readonly"));
      // Nor does waking make a read-only field editable.
      pointerMove();
      expect(element.hasAttribute("readonly")).toBe(html.includes("readonly"));
    });
  });

  it("stops listening and leaves no timer once stopped", () => {
    pointerMove();
    stop();
    expect(vi.getTimerCount()).toBe(0);
    blurWindow();
    expect(motion()).toBe("on");
  });
});

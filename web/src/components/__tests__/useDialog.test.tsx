import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { StrictMode, useRef, useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { useDialog } from "../useDialog";

function Dialog({ name, onEscape, field = false }: { name: string; onEscape: () => void; field?: boolean }) {
  const box = useRef<HTMLDivElement>(null);
  useDialog(box, onEscape);
  return (
    <div ref={box} tabIndex={-1} role="dialog" aria-label={name}>
      {field && <input aria-label={`${name} alanı`} autoFocus />}
      <button type="button">{`${name} düğmesi`}</button>
    </div>
  );
}

/** A page with two buttons that open two dialogs, which can show together. */
function Page({ field = false, onPageEscape }: { field?: boolean; onPageEscape?: () => void }) {
  const [first, setFirst] = useState(false);
  const [second, setSecond] = useState(false);
  return (
    <div onKeyDown={(event) => event.key === "Escape" && onPageEscape?.()}>
      <button type="button" onClick={() => setFirst(true)}>
        Birinci
      </button>
      <button type="button" onClick={() => setSecond(true)}>
        İkinci
      </button>
      <input aria-label="Sayfa alanı" />
      {first && <Dialog name="birinci" field={field} onEscape={() => setFirst(false)} />}
      {second && <Dialog name="ikinci" onEscape={() => setSecond(false)} />}
    </div>
  );
}

const dialog = (name: string) => screen.queryByRole("dialog", { name });
const button = (name: string) => screen.getByRole("button", { name });
const escape = () => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });

describe("Escape", () => {
  it("closes the topmost open dialog only, then the one below, and reaches the page when none is open", async () => {
    const onPageEscape = vi.fn();
    render(<Page onPageEscape={onPageEscape} />);
    await userEvent.click(button("Birinci"));
    // Opened from outside the first one: the second lies over it.
    act(() => button("İkinci").click());
    expect(dialog("ikinci")).not.toBeNull();

    escape();
    expect(dialog("ikinci")).toBeNull();
    expect(dialog("birinci")).not.toBeNull();
    escape();
    expect(dialog("birinci")).toBeNull();
    expect(onPageEscape).not.toHaveBeenCalled();

    escape();
    expect(onPageEscape).toHaveBeenCalledTimes(1);
  });

  it("goes to the dialog that is on top even when focus is elsewhere, and is the dialog's alone", async () => {
    const onWindowEscape = vi.fn();
    window.addEventListener("keydown", onWindowEscape);
    try {
      render(<Page />);
      await userEvent.click(button("Birinci"));
      act(() => screen.getByLabelText("Sayfa alanı").focus());
      escape();
      expect(dialog("birinci")).toBeNull();
      expect(onWindowEscape).not.toHaveBeenCalled();
    } finally {
      window.removeEventListener("keydown", onWindowEscape);
    }
  });

  it.each([
    ["another key", { key: "Enter" }],
    ["Escape that ends an input method's composition", { key: "Escape", isComposing: true }],
  ])("leaves the dialog open on %s", async (_name, init) => {
    render(<Page />);
    await userEvent.click(button("Birinci"));
    fireEvent.keyDown(document.activeElement!, init);
    expect(dialog("birinci")).not.toBeNull();
  });

  it("is taken by a dialog that ignores it: the one below stays open", async () => {
    function Busy() {
      const box = useRef<HTMLDivElement>(null);
      useDialog(box, () => {});
      return <div ref={box} tabIndex={-1} role="dialog" aria-label="meşgul" />;
    }
    const onBelow = vi.fn();
    function Stack() {
      const [busy, setBusy] = useState(false);
      return (
        <>
          <Dialog name="alttaki" onEscape={onBelow} />
          <button type="button" onClick={() => setBusy(true)}>
            Aç
          </button>
          {busy && <Busy />}
        </>
      );
    }
    render(<Stack />);
    act(() => button("Aç").click());
    escape();
    expect(onBelow).not.toHaveBeenCalled();
  });

  it("calls the latest handler after re-renders", async () => {
    const calls: number[] = [];
    function Counting() {
      const [n, setN] = useState(0);
      const box = useRef<HTMLDivElement>(null);
      useDialog(box, () => calls.push(n));
      return (
        <div ref={box} tabIndex={-1}>
          <button type="button" onClick={() => setN(n + 1)}>
            Artır
          </button>
        </div>
      );
    }
    render(<Counting />);
    await userEvent.click(button("Artır"));
    await userEvent.click(button("Artır"));
    escape();
    expect(calls).toEqual([2]);
  });
});

describe("focus", () => {
  it.each([
    ["a dialog without fields takes focus on its box", false, "birinci"],
    ["a field that takes focus on its own keeps it", true, "birinci alanı"],
  ])("%s, and focus goes back to the opener on Escape", async (_name, field, focused) => {
    render(
      <StrictMode>
        <Page field={field} />
      </StrictMode>,
    );
    await userEvent.click(button("Birinci"));
    const inside = field ? screen.getByLabelText(focused) : dialog(focused);
    expect(document.activeElement).toBe(inside);

    escape();
    expect(dialog("birinci")).toBeNull();
    expect(document.activeElement).toBe(button("Birinci"));
  });

  it("goes back to the opener of the dialog on top, which lies outside the dialog below", async () => {
    render(<Page />);
    await userEvent.click(button("Birinci"));
    // Focus moves out of the first dialog to the second opener, as Tab would take it.
    act(() => button("İkinci").focus());
    act(() => button("İkinci").click());
    expect(document.activeElement).toBe(dialog("ikinci"));

    escape();
    expect(document.activeElement).toBe(button("İkinci"));
    // Focus is not in the first dialog, so its close leaves focus where it is.
    escape();
    expect(dialog("birinci")).toBeNull();
    expect(document.activeElement).toBe(button("İkinci"));
  });

  it("stays where the user put it when it had left the dialog before the close", async () => {
    function Closable() {
      const [open, setOpen] = useState(true);
      return (
        <>
          <input aria-label="Dışarıdaki" />
          <button type="button" onClick={() => setOpen(false)}>
            Kapat
          </button>
          {open && <Dialog name="açık" onEscape={() => setOpen(false)} />}
        </>
      );
    }
    render(<Closable />);
    const outside = screen.getByLabelText("Dışarıdaki");
    await userEvent.click(outside);
    act(() => button("Kapat").click());
    expect(document.activeElement).toBe(outside);
  });

  it("goes nowhere when the opener has left the page, and to the named element instead when one is given", async () => {
    function Replacing({ named }: { named: boolean }) {
      const [open, setOpen] = useState(false);
      const box = useRef<HTMLFormElement>(null);
      const opener = useRef<HTMLButtonElement>(null);
      useDialog(box, () => setOpen(false), { open, returnFocusTo: named ? opener : undefined });
      return open ? (
        <form ref={box}>
          <input aria-label="Şifre" autoFocus />
        </form>
      ) : (
        <button ref={opener} type="button" onClick={() => setOpen(true)}>
          Aç
        </button>
      );
    }
    for (const named of [false, true]) {
      const view = render(<Replacing named={named} />);
      await userEvent.click(button("Aç"));
      expect(document.activeElement).toBe(screen.getByLabelText("Şifre"));
      escape();
      expect(document.activeElement).toBe(named ? button("Aç") : document.body);
      view.unmount();
    }
  });
});

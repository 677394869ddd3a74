import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useRef, useState } from "react";
import { createPortal } from "react-dom";
import { describe, expect, it } from "vitest";
import { useDialog } from "../useDialog";

/** A modal dialog rendered over the page, as the overlays are; `inner` opens a second one over it. */
function Modal({ name, onClose, inner = false }: { name: string; onClose: () => void; inner?: boolean }) {
  const box = useRef<HTMLDivElement>(null);
  const [innerOpen, setInnerOpen] = useState(false);
  useDialog(box, onClose, { modal: true });
  return createPortal(
    <div className="layer">
      <div ref={box} tabIndex={-1} role="dialog" aria-label={name}>
        <input aria-label={`${name} alanı`} />
        <button type="button" disabled>
          Kapalı
        </button>
        <button type="button" onClick={() => setInnerOpen(inner)}>
          {`${name} iki`}
        </button>
        <p tabIndex={-1}>{`${name} metni`}</p>
        <button type="button" onClick={onClose}>
          {`${name} kapat`}
        </button>
        {innerOpen && <Modal name="üstteki" onClose={() => setInnerOpen(false)} />}
      </div>
    </div>,
    document.body,
  );
}

function Page({ inner = false }: { inner?: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <main>
      <button type="button" onClick={() => setOpen(true)}>
        Aç
      </button>
      {open && <Modal name="alttaki" inner={inner} onClose={() => setOpen(false)} />}
      <button type="button">Sayfadaki</button>
    </main>
  );
}

const button = (name: string) => screen.getByRole("button", { name, hidden: true });
const escape = () => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
const focusedName = () => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent;
const isInert = (element: Element) => element.closest("[inert]") !== null;

async function tabs(count: number, shift = false): Promise<(string | null | undefined)[]> {
  const seen = [];
  for (let i = 0; i < count; i++) {
    await userEvent.tab({ shift });
    seen.push(focusedName());
  }
  return seen;
}

describe("a modal dialog", () => {
  it("keeps Tab and Shift+Tab cycling through its own stops, from its box and from inside it alike", async () => {
    render(<Page />);
    await userEvent.click(button("Aç"));
    expect(focusedName()).toBe("alttaki");

    expect(await tabs(4)).toEqual(["alttaki alanı", "alttaki iki", "alttaki kapat", "alttaki alanı"]);
    expect(await tabs(4, true)).toEqual(["alttaki kapat", "alttaki iki", "alttaki alanı", "alttaki kapat"]);

    // From a place in the box that is no stop: on to the next stop, or back to the one before.
    act(() => screen.getByText("alttaki metni").focus());
    expect(await tabs(1)).toEqual(["alttaki kapat"]);
    act(() => screen.getByText("alttaki metni").focus());
    expect(await tabs(1, true)).toEqual(["alttaki iki"]);
  });

  it("makes the rest of the page inert while it shows, and gives it back before focus returns to the opener", async () => {
    render(<Page />);
    await userEvent.click(button("Aç"));
    expect(isInert(button("Aç"))).toBe(true);
    expect(isInert(button("Sayfadaki"))).toBe(true);
    expect(isInert(button("alttaki kapat"))).toBe(false);

    escape();
    expect(document.querySelector("[inert]")).toBeNull();
    expect(document.activeElement).toBe(button("Aç"));
  });

  it("under another one turns inert too, and comes back to use when the one on top closes", async () => {
    render(<Page inner />);
    await userEvent.click(button("Aç"));
    await userEvent.click(button("alttaki iki"));
    expect(focusedName()).toBe("üstteki");
    expect(isInert(button("alttaki kapat"))).toBe(true);
    expect(await tabs(4)).toEqual(["üstteki alanı", "üstteki iki", "üstteki kapat", "üstteki alanı"]);

    escape();
    expect(document.activeElement).toBe(button("alttaki iki"));
    expect(isInert(button("alttaki kapat"))).toBe(false);
    expect(isInert(button("Aç"))).toBe(true);
    expect(await tabs(2)).toEqual(["alttaki kapat", "alttaki alanı"]);
  });
});

describe("a dialog opened in place (not modal)", () => {
  it("leaves the page in use: nothing turns inert, and Tab goes on past the dialog", async () => {
    function InPlace() {
      const box = useRef<HTMLFormElement>(null);
      useDialog(box, () => {});
      return (
        <>
          <form ref={box} tabIndex={-1} aria-label="yerinde">
            <button type="button">Formdaki</button>
          </form>
          <button type="button">Sayfadaki</button>
        </>
      );
    }
    render(<InPlace />);
    expect(document.querySelector("[inert]")).toBeNull();
    act(() => button("Formdaki").focus());
    await userEvent.tab();
    expect(document.activeElement).toBe(button("Sayfadaki"));
  });
});

import { act, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { installFakeIpc } from "../../test/fakeIpc";
import { WindowRoot } from "../WindowRoot";

// The shell keeps a new window off screen until its page says it has rendered;
// the backdrop's colour must be known before then, and the signal comes once.
describe("first render signal", () => {
  it.each([
    ["main window", "", "Velto Panel"],
    ["strip window", "#ribbon", "Velto Panel v"],
  ])("%s: tells the backdrop, then that it rendered, once", async (_name, hash, text) => {
    const ipc = installFakeIpc();
    ipc.handle("has_session", false);
    ipc.handleOp("window:set_backdrop", null);
    ipc.handleOp("window:page_ready", null);
    localStorage.setItem("velto.theme", "kagit");
    const shellCalls = () =>
      ipc.op.mock.calls
        .filter(([name]) => name.startsWith("window:"))
        .map(([name, args]) => (name === "window:set_backdrop" ? `${name} ${String(args?.color)}` : name));

    const { rerender } = render(<WindowRoot hash={hash} />);
    await waitFor(() => expect(shellCalls()).toContain("window:page_ready"));
    expect((await screen.findAllByText(text))[0]).toBeInTheDocument();
    rerender(<WindowRoot hash={hash} />);
    act(() => {
      localStorage.setItem("velto.theme", "nova");
      window.dispatchEvent(
        new StorageEvent("storage", { key: "velto.theme", newValue: "nova", storageArea: localStorage }),
      );
    });
    await act(() => Promise.resolve());

    expect(shellCalls()).toEqual(["window:set_backdrop #f7f3e8", "window:page_ready", "window:set_backdrop #1a1033"]);
  });
});

import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { deferred } from "../../test/accountFixture";
import { installService, PROFILE } from "../../auth/__tests__/serviceDouble";
import { installFakeIpc } from "../../test/fakeIpc";
import { loadSignedInFrame, MainWindowRoot } from "../MainWindowRoot";

// Stands in for the frame's module: records when it is read and what it renders.
const frame = vi.hoisted(() => ({ loaded: 0, rendered: 0 }));
vi.mock("../SignedInFrame", () => {
  frame.loaded++;
  return {
    default: function FakeFrame() {
      frame.rendered++;
      return <p>Çerçeve</p>;
    },
  };
});

describe("the frame's code", () => {
  it("is read while the sign-in screen waits for input, not before the session check ends, and not rendered", async () => {
    const ipc = installFakeIpc();
    const session = deferred<boolean>();
    ipc.handle("has_session", () => session.promise);
    render(<MainWindowRoot />);
    expect(await screen.findByText("Velto Panel yükleniyor…")).toBeInTheDocument();
    // Several frames pass on the splash.
    await act(() => new Promise((resolve) => setTimeout(resolve, 100)));
    expect(frame.loaded).toBe(0);

    await act(async () => session.resolve(false));
    expect(await screen.findByRole("button", { name: "Giriş Yap" })).toBeInTheDocument();
    await vi.waitFor(() => expect(frame.loaded).toBe(1), { timeout: 30_000 });
    expect(frame.rendered).toBe(0);
    expect(screen.queryByText("Çerçeve")).toBeNull();
  });

  it("once read, follows a sign-in at once: the splash does not come back in between", async () => {
    await loadSignedInFrame();
    const service = installService();
    service.ipc.handle("has_session", false);
    service.ipc.handle("set_remember_me", null);
    service.post("/auth/login", {});
    service.get("/auth/me", PROFILE);
    render(<MainWindowRoot />);
    await screen.findByRole("button", { name: "Giriş Yap" });

    const splashes: string[] = [];
    const watch = new MutationObserver(() => {
      if (document.body.textContent?.includes("Velto Panel yükleniyor…")) splashes.push("splash");
    });
    watch.observe(document.body, { childList: true, subtree: true, characterData: true });
    fireEvent.change(screen.getByLabelText("E-Velto Adresi / Kullanıcı Adı"), { target: { value: "ayse@evelto.com" } });
    fireEvent.change(screen.getByLabelText("Şifre"), { target: { value: "gizli" } });
    fireEvent.submit(screen.getByRole("button", { name: "Giriş Yap" }).closest("form")!);
    expect(await screen.findByText("Çerçeve")).toBeInTheDocument();
    watch.disconnect();
    expect(splashes).toEqual([]);
  });
});

import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";
import { Avatar } from "../Avatar";
import { avatarCache } from "../avatarCache";

const PICTURE = "data:image/png;base64,iVBORw0KGgo=";
const flush = () => act(() => Promise.resolve());

describe("Avatar", () => {
  let ipc: FakeIpc;
  beforeEach(() => {
    ipc = installFakeIpc();
  });
  afterEach(() => avatarCache.clear());

  it("shows the first two characters upper-cased without the Turkish dotted I", () => {
    const { container } = render(<Avatar address="ihsan@velto.example" size={64} />);
    expect(container.firstChild).toHaveTextContent(/^IH$/);
    expect(container.firstChild).toHaveStyle({ width: "64px", height: "64px" });
    expect(ipc.invoke).not.toHaveBeenCalled();
  });

  it("fetches a picture once per URL and serves later avatars from the cache", async () => {
    ipc.handle("avatar_fetch", PICTURE);
    const first = render(<Avatar avatarUrl="/avatars/1.png" address="ihsan@velto.example" />);
    await flush();
    expect(first.container.querySelector("img")).toHaveAttribute("src", PICTURE);
    expect(ipc.calls("avatar_fetch")).toEqual([{ path: "/avatars/1.png" }]);

    const second = render(<Avatar avatarUrl="/avatars/1.png" address="ihsan@velto.example" size={72} />);
    expect(second.container.querySelector("img")).toHaveAttribute("src", PICTURE);
    expect(ipc.calls("avatar_fetch")).toHaveLength(1);
  });

  it("shows initials on a failed fetch and fetches again for the next avatar", async () => {
    ipc.fail("avatar_fetch", JSON.stringify({ body: null, status: 500 }));
    render(<Avatar avatarUrl="/avatars/2.png" address="ayse@velto.example" />);
    await flush();
    expect(screen.getByText("AY")).toBeInTheDocument();
    expect(avatarCache.has("/avatars/2.png")).toBe(false);

    render(<Avatar avatarUrl="/avatars/2.png" address="ayse@velto.example" />);
    await flush();
    expect(ipc.calls("avatar_fetch")).toHaveLength(2);
  });

  it("caches a late reply without showing it for the changed URL", async () => {
    let resolveFirst!: (value: string) => void;
    ipc.handle("avatar_fetch", ({ path }: Record<string, unknown>) =>
      path === "/a.png" ? new Promise<string>((resolve) => (resolveFirst = resolve)) : Promise.reject("NOT_FOUND"),
    );
    const { rerender, container } = render(<Avatar avatarUrl="/a.png" address="ihsan@velto.example" />);
    rerender(<Avatar avatarUrl="/b.png" address="ihsan@velto.example" />);
    await flush();
    resolveFirst(PICTURE);
    await flush();
    expect(container.querySelector("img")).toBeNull();
    expect(avatarCache.get("/a.png")).toBe(PICTURE);
  });
});

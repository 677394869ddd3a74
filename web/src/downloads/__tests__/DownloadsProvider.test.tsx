import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { DownloadInfo } from "../../lib/types";
import { useDownloads, useDownloadsActiveCount } from "../DownloadsContext";
import { DOWNLOAD_PROGRESS_EVENT } from "../../lib/bridge";
import { makeRecord, mountStore, recordNotifications } from "./downloadsFixture";

afterEach(() => vi.unstubAllGlobals());

describe("useDownloads", () => {
  it("throws outside the provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useDownloads())).toThrow("useDownloads must be used within DownloadsProvider");
    expect(() => renderHook(() => useDownloadsActiveCount())).toThrow(
      "useDownloads must be used within DownloadsProvider",
    );
  });
});

describe("download list", () => {
  it("keeps the order of download_list, puts new ids in front and replaces known ones in place", async () => {
    const { store, emit, ids } = await mountStore([makeRecord("a"), makeRecord("b"), makeRecord("c")]);
    expect(ids()).toEqual(["a", "b", "c"]);

    await emit(makeRecord("b", { downloaded_bytes: 2048, status: "COMPLETED" }));
    expect(ids()).toEqual(["a", "b", "c"]);
    expect(store().downloads[1]).toMatchObject({ status: "COMPLETED", downloaded_bytes: 2048 });

    await emit(makeRecord("d"));
    expect(ids()).toEqual(["d", "a", "b", "c"]);
  });

  it("puts a started download in front, unless its first event came first", async () => {
    const { ipc, store, emit, ids } = await mountStore([makeRecord("a")]);
    ipc.handle("download_start", ({ savePath, filename }: Record<string, unknown>) =>
      makeRecord("s1", {
        filename: String(filename),
        save_path: String(savePath),
        total_bytes: null,
        downloaded_bytes: 0,
      }),
    );
    await act(() => store().start("/mail/attachments/9", "/tmp/s1.pdf", "rapor.pdf"));
    expect(ipc.calls("download_start")).toEqual([
      { urlPath: "/mail/attachments/9", savePath: "/tmp/s1.pdf", filename: "rapor.pdf" },
    ]);
    expect(ids()).toEqual(["s1", "a"]);
    expect(store().downloads[0]).toMatchObject({ filename: "rapor.pdf", status: "DOWNLOADING" });

    // A task that fails at once can send its event before the start's answer arrives.
    let answer!: (record: DownloadInfo) => void;
    ipc.handle("download_start", () => new Promise<DownloadInfo>((resolve) => (answer = resolve)));
    let started!: Promise<void>;
    act(() => void (started = store().start("/x", "/missing/f.bin", "f.bin")));
    await emit(makeRecord("s2", { status: "FAILED", error: "No such file or directory (os error 2)" }));
    await act(async () => {
      answer(makeRecord("s2", { status: "DOWNLOADING", downloaded_bytes: 0 }));
      await started;
    });
    expect(ids()).toEqual(["s2", "s1", "a"]);
    expect(store().downloads[0].status).toBe("FAILED");
  });

  it("counts downloading and paused records as active", async () => {
    const statuses: DownloadInfo["status"][] = ["DOWNLOADING", "PAUSED", "COMPLETED", "FAILED", "CANCELLED", "PAUSED"];
    const { store, emit } = await mountStore(statuses.map((status, i) => makeRecord(`r${i}`, { status })));
    expect(store().activeCount).toBe(3);
    await emit(makeRecord("r0", { status: "COMPLETED" }));
    expect(store().activeCount).toBe(2);
  });

  it("renders a reader of the count again only when the count changes", async () => {
    const seen: number[] = [];
    function Frame() {
      seen.push(useDownloadsActiveCount());
      return null;
    }
    const { emit } = await mountStore([makeRecord("a"), makeRecord("b", { status: "COMPLETED" })], <Frame />);
    const renders = seen.length;
    expect(seen.at(-1)).toBe(1);
    await emit(makeRecord("a", { downloaded_bytes: 1024 }));
    await emit(makeRecord("a", { downloaded_bytes: 1536 }));
    expect(seen.length).toBe(renders);
    await emit(makeRecord("c"));
    expect(seen.at(-1)).toBe(2);
  });

  it("stays empty when download_list fails and still follows events", async () => {
    const { store, emit, ids } = await mountStore("download_list is not available yet");
    expect(store().downloads).toEqual([]);
    await emit(makeRecord("a"));
    expect(ids()).toEqual(["a"]);
  });

  it("listens once while mounted and stops at unmount", async () => {
    const { ipc, unmount } = await mountStore();
    expect(ipc.listenerCount(DOWNLOAD_PROGRESS_EVENT)).toBe(1);
    unmount();
    await act(() => Promise.resolve());
    expect(ipc.listenerCount(DOWNLOAD_PROGRESS_EVENT)).toBe(0);
  });
});

describe("actions", () => {
  it("applies the answers of pause and resume in place", async () => {
    const { ipc, store, ids } = await mountStore([makeRecord("a"), makeRecord("b")]);
    ipc.handle("download_pause", ({ id }: Record<string, unknown>) => makeRecord(String(id), { status: "PAUSED" }));
    ipc.handle("download_resume", ({ id }: Record<string, unknown>) => makeRecord(String(id), { downloaded_bytes: 0 }));

    await act(() => store().pause("b"));
    expect(ids()).toEqual(["a", "b"]);
    expect(store().downloads[1].status).toBe("PAUSED");

    await act(() => store().resume("b"));
    expect(store().downloads[1]).toMatchObject({ status: "DOWNLOADING", downloaded_bytes: 0 });
    expect(ipc.calls("download_pause")).toEqual([{ id: "b" }]);
    expect(ipc.calls("download_resume")).toEqual([{ id: "b" }]);
  });

  it.each<[string, DownloadInfo["status"] | null, string]>([
    ["cancels a downloading record", "DOWNLOADING", "download_cancel"],
    ["cancels a paused record", "PAUSED", "download_cancel"],
    ["dismisses a completed record", "COMPLETED", "download_dismiss"],
    ["dismisses a failed record", "FAILED", "download_dismiss"],
    ["dismisses a cancelled record", "CANCELLED", "download_dismiss"],
    ["dismisses an id it does not hold", null, "download_dismiss"],
  ])("remove %s", async (_name, status, command) => {
    const held = status ? [makeRecord("x", { status }), makeRecord("y")] : [makeRecord("y")];
    const { ipc, store, ids } = await mountStore(held);
    ipc.handle("download_cancel", null);
    ipc.handle("download_dismiss", null);
    await act(() => store().remove("x"));
    expect(ipc.invoke.mock.calls.filter(([name]) => name === "download_cancel" || name === "download_dismiss")).toEqual(
      [[command, { id: "x" }]],
    );
    expect(ids()).toEqual(["y"]);
  });

  it("raises the command's own failure text and leaves the list as it was", async () => {
    const { ipc, store } = await mountStore([makeRecord("a", { status: "PAUSED" })]);
    const before = store().downloads;
    ipc.fail("download_pause", "NOT_FOUND");
    ipc.fail("download_resume", "NOT_FOUND");
    ipc.fail("download_cancel", "Velto IPC bridge is not available");
    ipc.fail("download_start", "invalid args `savePath` for command `download_start`");
    await expect(store().pause("a")).rejects.toBe("NOT_FOUND");
    await expect(store().resume("a")).rejects.toBe("NOT_FOUND");
    await expect(store().remove("a")).rejects.toBe("Velto IPC bridge is not available");
    await expect(store().start("/x", "/tmp/x", "x")).rejects.toBe(
      "invalid args `savePath` for command `download_start`",
    );
    expect(store().downloads).toBe(before);
  });
});

describe("end announcements", () => {
  it.each<[string, Partial<DownloadInfo>, { title: string; body: string }[]]>([
    [
      "a completed download",
      { status: "COMPLETED", downloaded_bytes: 2048 },
      [{ title: "İndirme tamamlandı", body: "a.pdf" }],
    ],
    [
      "a failed download with its error",
      { status: "FAILED", error: "HTTP 404 Not Found" },
      [{ title: "İndirme başarısız", body: "a.pdf: HTTP 404 Not Found" }],
    ],
    [
      "a failed download without an error",
      { status: "FAILED", error: null },
      [{ title: "İndirme başarısız", body: "a.pdf" }],
    ],
    [
      "a failed download with an empty error",
      { status: "FAILED", error: "" },
      [{ title: "İndirme başarısız", body: "a.pdf" }],
    ],
    ["progress", { status: "DOWNLOADING" }, []],
    ["a cancellation", { status: "CANCELLED" }, []],
  ])("%s", async (_name, fields, expected) => {
    const shown = recordNotifications();
    const { emit } = await mountStore([makeRecord("a")]);
    await emit(makeRecord("a", { filename: "a.pdf", ...fields }));
    expect(shown).toEqual(expected);
  });

  it("follows the notification preference at the time of each event", async () => {
    const shown = recordNotifications();
    const { emit, settings, store } = await mountStore([makeRecord("a"), makeRecord("b")]);

    act(() => settings().setNotificationsEnabled(false));
    await emit(makeRecord("a", { status: "COMPLETED" }));
    expect(store().downloads[0].status).toBe("COMPLETED");
    act(() => settings().setNotificationsEnabled(true));
    expect(shown).toEqual([]);

    await emit(makeRecord("b", { status: "COMPLETED" }));
    expect(shown).toEqual([{ title: "İndirme tamamlandı", body: "b.pdf" }]);
  });

  it("raises nothing for the answers of its own actions", async () => {
    const shown = recordNotifications();
    const { ipc, store } = await mountStore([
      makeRecord("a", { status: "FAILED", error: "HTTP 500 Internal Server Error" }),
    ]);
    ipc.handle("download_resume", makeRecord("a", { status: "FAILED", error: "x" }));
    await act(() => store().resume("a"));
    expect(shown).toEqual([]);
  });
});

describe("wrappers", () => {
  it("ask for the list with an empty argument object", async () => {
    const { ipc } = await mountStore([]);
    const calls = ipc.calls("download_list");
    expect(calls.length).toBeGreaterThan(0);
    for (const args of calls) expect(args).toEqual({});
  });
});

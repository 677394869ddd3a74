import { act, render } from "@testing-library/react";
import { StrictMode, type ReactNode } from "react";
import { vi } from "vitest";
import type { DownloadInfo } from "../../lib/types";
import { useSettings, SettingsProvider, type Settings } from "../../settings/SettingsProvider";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";
import type { DownloadsContextValue } from "../DownloadsContext";
import { useDownloads } from "../DownloadsContext";
import { DownloadsProvider } from "../DownloadsProvider";
import { DOWNLOAD_PROGRESS_EVENT } from "../../lib/bridge";

/** A record as the back end sends it; override what the test is about. */
export function makeRecord(id: string, overrides: Partial<DownloadInfo> = {}): DownloadInfo {
  return {
    id,
    filename: `${id}.pdf`,
    save_path: `/tmp/${id}.pdf`,
    total_bytes: 2048,
    downloaded_bytes: 512,
    status: "DOWNLOADING",
    error: null,
    ...overrides,
  };
}

export interface MountedStore {
  ipc: FakeIpc;
  /** The store's value as of the latest render. */
  store: () => DownloadsContextValue;
  settings: () => Settings;
  /** Delivers one `download://progress` event. */
  emit: (record: DownloadInfo) => Promise<void>;
  ids: () => string[];
  unmount: () => void;
}

/** Mounts the store (in strict mode, as the app does) with `list` as the answer of `download_list`. */
export async function mountStore(
  list: DownloadInfo[] | Error | string = [],
  children?: ReactNode,
): Promise<MountedStore> {
  const ipc = installFakeIpc();
  if (Array.isArray(list)) ipc.handle("download_list", () => list.map((record) => ({ ...record })));
  else ipc.fail("download_list", list);

  let latest!: DownloadsContextValue;
  let settings!: Settings;
  function Probe() {
    latest = useDownloads();
    settings = useSettings();
    return null;
  }
  let view!: ReturnType<typeof render>;
  await act(async () => {
    view = render(
      <StrictMode>
        <SettingsProvider>
          <DownloadsProvider>
            <Probe />
            {children}
          </DownloadsProvider>
        </SettingsProvider>
      </StrictMode>,
    );
  });
  return {
    ipc,
    store: () => latest,
    settings: () => settings,
    emit: (record) => act(async () => ipc.emit(DOWNLOAD_PROGRESS_EVENT, record)),
    ids: () => latest.downloads.map((record) => record.id),
    unmount: () => view.unmount(),
  };
}

/** A stand-in for the shell's Notification constructor that records what it shows. */
export function recordNotifications(permission: NotificationPermission = "granted") {
  const shown: { title: string; body: string | undefined }[] = [];
  class FakeNotification {
    static permission = permission;
    static requestPermission = () => Promise.resolve(permission);
    constructor(title: string, options?: NotificationOptions) {
      shown.push({ title, body: options?.body });
    }
  }
  vi.stubGlobal("Notification", FakeNotification);
  return shown;
}

import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import {
  downloadCancel,
  downloadDismiss,
  downloadList,
  downloadPause,
  downloadResume,
  downloadStart,
  onDownloadProgress,
  type UnlistenFn,
} from "../lib/bridge";
import { showSystemNotification } from "../lib/systemNotifications";
import type { DownloadInfo } from "../lib/types";
import { useSettings } from "../settings/SettingsProvider";
import { DownloadsActiveCountContext, DownloadsContext, type DownloadsContextValue } from "./DownloadsContext";
import { countActive, dropRecord, isActiveStatus, putRecord, putStarted } from "./downloadList";
import { endAnnouncement } from "./downloadTexts";

/** The signed-in user's downloads: the back end's records, followed live. */
export function DownloadsProvider({ children }: { children: ReactNode }) {
  const { notificationsEnabled } = useSettings();
  // Read when a record arrives, so it must hold the value of the latest render.
  const preference = useRef(notificationsEnabled);
  preference.current = notificationsEnabled;

  const [downloads, setDownloads] = useState<DownloadInfo[]>([]);
  // `remove` decides between cancel and dismiss on the list as it is now.
  const current = useRef(downloads);
  current.current = downloads;

  useEffect(() => {
    let mounted = true;
    let unlisten: UnlistenFn | null = null;

    downloadList().then(
      (list) => {
        if (mounted) setDownloads(list);
      },
      () => undefined,
    );

    onDownloadProgress((record) => {
      if (!mounted) return;
      setDownloads((list) => putRecord(list, record));
      const announcement = preference.current ? endAnnouncement(record) : null;
      if (announcement) void showSystemNotification(announcement.title, announcement.body);
    }).then(
      (stop) => {
        if (mounted) unlisten = stop;
        else stopQuietly(stop);
      },
      () => undefined,
    );

    return () => {
      mounted = false;
      if (unlisten) stopQuietly(unlisten);
    };
  }, []);

  const start = useCallback(async (urlPath: string, savePath: string, filename: string) => {
    const record = await downloadStart(urlPath, savePath, filename);
    setDownloads((list) => putStarted(list, record));
  }, []);

  const pause = useCallback(async (id: string) => {
    const record = await downloadPause(id);
    setDownloads((list) => putRecord(list, record));
  }, []);

  const resume = useCallback(async (id: string) => {
    const record = await downloadResume(id);
    setDownloads((list) => putRecord(list, record));
  }, []);

  const remove = useCallback(async (id: string) => {
    const record = current.current.find((held) => held.id === id);
    if (record && isActiveStatus(record.status)) await downloadCancel(id);
    else await downloadDismiss(id);
    setDownloads((list) => dropRecord(list, id));
  }, []);

  const value = useMemo<DownloadsContextValue>(
    () => ({ downloads, activeCount: countActive(downloads), start, pause, resume, remove }),
    [downloads, start, pause, resume, remove],
  );

  return (
    <DownloadsContext.Provider value={value}>
      <DownloadsActiveCountContext.Provider value={value.activeCount}>{children}</DownloadsActiveCountContext.Provider>
    </DownloadsContext.Provider>
  );
}

// The shell's unlisten answers asynchronously; a failure there means the page
// is going away anyway.
function stopQuietly(stop: UnlistenFn): void {
  void Promise.resolve()
    .then(stop)
    .catch(() => undefined);
}

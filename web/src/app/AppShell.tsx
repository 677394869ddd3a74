import { useCallback, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { ErrorBoundary } from "../components/ErrorBoundary";
import { GreetingToast } from "../components/GreetingToast";
import type { SectionKey } from "../components/navItems";
import { Sidebar } from "../components/Sidebar";
import { DownloadsPanel, useDownloadsActiveCount } from "../downloads";
import { paintsWithoutGpu } from "../lib/renderMode";
import { asText } from "../lib/serviceText";
import type { NotificationItem } from "../lib/types";
import { useNotify } from "../notify/NotifyContext";
import { useFallbackPolling } from "../notify/useFallbackPolling";
import { useSignals } from "../notify/useSignals";
import { InWindowRibbon } from "../ribbon/InWindowRibbon";
import { useSettings } from "../settings/SettingsProvider";
import { UpdateBanner } from "../update/UpdateBanner";
import { openAndRoute } from "./notificationRouting";
import { PROFILE_SIGNAL_TOPICS, refreshProfileAfterSignal } from "./profileSignals";
import { SECTION_VIEWS } from "./sectionViews";
import { SoftwareBackdrop } from "./SoftwareBackdrop";

export function AppShell() {
  const { me, logout, refreshMe } = useAuth();
  const { ribbonVisible, ribbonPinned } = useSettings();
  const activeCount = useDownloadsActiveCount();
  const notify = useNotify();

  const [section, setSection] = useState<SectionKey>("dashboard");
  const [downloadsOpen, setDownloadsOpen] = useState(false);
  const [focusMessageId, setFocusMessageId] = useState<string | null>(null);

  const { open } = notify;
  const onOpenNotification = useCallback(
    (item: NotificationItem) => {
      void openAndRoute(item, open).then((route) => {
        if (route.focusMessageId !== null) setFocusMessageId(route.focusMessageId);
        if (route.section !== null) setSection(route.section);
      });
    },
    [open],
  );
  const onFocusHandled = useCallback(() => setFocusMessageId(null), []);

  const onProfileSignal = useCallback(() => void refreshProfileAfterSignal(refreshMe, logout), [refreshMe, logout]);
  useSignals(PROFILE_SIGNAL_TOPICS, onProfileSignal);
  // Polls for new mail and sign-in requests while the notification service is off.
  useFallbackPolling(me?.device?.isApprovalDevice ?? false, notify.enabled === false);

  if (!me) return null;
  const View = SECTION_VIEWS[section];

  return (
    <div className="app-shell">
      {paintsWithoutGpu() && <SoftwareBackdrop />}
      <GreetingToast />
      <UpdateBanner />
      {ribbonVisible && !ribbonPinned && (
        <InWindowRibbon deviceName={asText(me.device?.deviceName)} eveltoAddress={asText(me.current?.eveltoAddress)} />
      )}
      <div className="shell-body">
        <Sidebar
          active={section}
          onSelect={setSection}
          me={me}
          onLogout={() => void logout()}
          onOpenDownloads={() => setDownloadsOpen(true)}
          downloadsActiveCount={activeCount}
          notificationsUnread={notify.enabled === true ? notify.unread : 0}
        />
        <main className="content" data-section={section}>
          {/* Keyed by section: a new box replays the entrance and drops the old view's state. */}
          <div key={section} className="content-inner view-transition">
            <ErrorBoundary>
              <View onOpen={onOpenNotification} focusMessageId={focusMessageId} onFocusHandled={onFocusHandled} />
            </ErrorBoundary>
          </div>
        </main>
      </div>
      {downloadsOpen && <DownloadsPanel onClose={() => setDownloadsOpen(false)} />}
    </div>
  );
}

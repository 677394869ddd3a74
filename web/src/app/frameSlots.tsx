import type { ReactNode } from "react";
import { DownloadsPanel, DownloadsProvider } from "../downloads";
import { NotifyProvider } from "../notify/NotifyProvider";
import { RibbonStrip } from "../ribbon/RibbonStrip";
import { UpdateBanner } from "../update/UpdateBanner";

// Places in the frame that other modules fill: the providers around the
// signed-in application and the frame's own overlays and bars.

/** Providers mounted once per sign-in, outside the notification store. */
export function SignedInProviders({ children }: { children: ReactNode }) {
  return <DownloadsProvider>{children}</DownloadsProvider>;
}

/** The notification store around the frame. */
export function NotifyBoundary({ children }: { children: ReactNode }) {
  return <NotifyProvider>{children}</NotifyProvider>;
}

export function UpdateBannerSlot() {
  return <UpdateBanner />;
}

export interface InWindowRibbonProps {
  deviceName: string;
  eveltoAddress: string;
}

export function InWindowRibbon({ deviceName, eveltoAddress }: InWindowRibbonProps) {
  return <RibbonStrip deviceName={deviceName} eveltoAddress={eveltoAddress} />;
}

export function DownloadsPanelSlot({ onClose }: { onClose: () => void }) {
  return <DownloadsPanel onClose={onClose} />;
}

import { useLayoutEffect, type ReactNode } from "react";
import { DownloadsPanel, DownloadsProvider } from "../downloads";
import { placeWindowControls } from "../lib/shell";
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

/**
 * The strip across the window's top. While it shows, the window's own buttons
 * (native, over the page's top-left corner) sit centred on it, in the corner
 * it leaves free; without it they go back into the sidebar's top strip.
 */
export function InWindowRibbon({ deviceName, eveltoAddress }: InWindowRibbonProps) {
  useLayoutEffect(() => {
    const strip = document.querySelector(".app-shell > .ribbon");
    if (!strip) return;
    const { top, height } = strip.getBoundingClientRect();
    // A window without the buttons, or a shell without the operation, changes nothing.
    placeWindowControls(top + height / 2).catch(() => undefined);
    return () => void placeWindowControls(null).catch(() => undefined);
  }, []);
  return <RibbonStrip deviceName={deviceName} eveltoAddress={eveltoAddress} />;
}

export function DownloadsPanelSlot({ onClose }: { onClose: () => void }) {
  return <DownloadsPanel onClose={onClose} />;
}

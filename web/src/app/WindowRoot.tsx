import { useEffect, useLayoutEffect } from "react";
import { pageReady } from "../lib/shell";
import { RibbonWindowRoot } from "../ribbon/RibbonWindowRoot";
import { SettingsProvider } from "../settings/SettingsProvider";
import { watchAmbientMotion } from "./ambientMotion";
import { MainWindowRoot } from "./MainWindowRoot";

/** Each window gets its own preference store; "#ribbon" marks the strip window. */
export function WindowRoot({ hash }: { hash: string }) {
  // After the store's own layout effect, so the shell knows the theme's
  // backdrop before it shows the window.
  useLayoutEffect(() => {
    void announceFirstRender();
  }, []);
  useEffect(() => watchAmbientMotion(), []);
  return <SettingsProvider>{hash === "#ribbon" ? <RibbonWindowRoot /> : <MainWindowRoot />}</SettingsProvider>;
}

// The shell keeps a new window off screen until its page has rendered. A
// hidden page lays nothing out by itself, so the layout here asks for the
// fonts the first screen uses; waiting for them keeps the first frame from
// swapping fonts in front of the user.
async function announceFirstRender(): Promise<void> {
  void document.body.offsetHeight;
  await document.fonts?.ready;
  await pageReady().catch(() => undefined);
}

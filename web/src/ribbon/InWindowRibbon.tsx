import { useLayoutEffect } from "react";
import { placeWindowControls } from "../lib/shell";
import { RibbonStrip } from "./RibbonStrip";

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
    const ribbon = document.querySelector(".app-shell > .ribbon");
    if (!ribbon) return;
    const { top, height } = ribbon.getBoundingClientRect();
    // A window without the buttons, or a shell without the operation, changes nothing.
    placeWindowControls(top + height / 2).catch(() => undefined);
    return () => void placeWindowControls(null).catch(() => undefined);
  }, []);
  return <RibbonStrip deviceName={deviceName} eveltoAddress={eveltoAddress} />;
}

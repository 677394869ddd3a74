import { RibbonWindowRoot } from "../ribbon/RibbonWindowRoot";
import { SettingsProvider } from "../settings/SettingsProvider";
import { MainWindowRoot } from "./MainWindowRoot";

/** Each window gets its own preference store; "#ribbon" marks the strip window. */
export function WindowRoot({ hash }: { hash: string }) {
  return <SettingsProvider>{hash === "#ribbon" ? <RibbonWindowRoot /> : <MainWindowRoot />}</SettingsProvider>;
}

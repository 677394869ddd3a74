import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { closeRibbonWindow, openRibbonWindow, type UnlistenFn } from "../lib/bridge";
import { findWindow, onceWindowDestroyed, setBackdrop } from "../lib/shell";
import {
  DEFAULT_THEME,
  STORAGE_KEYS,
  isKnownTheme,
  readStoredFlag,
  readStoredSegments,
  readStoredTheme,
  serializeSegments,
  themeBackground,
  writeStoredFlag,
  type RibbonSegments,
  type ThemeKey,
} from "./preferences";

export const RIBBON_WINDOW_LABEL = "ribbon";

export interface Settings {
  theme: ThemeKey;
  setTheme: (theme: ThemeKey) => void;
  ribbonVisible: boolean;
  setRibbonVisible: (visible: boolean) => void;
  ribbonPinned: boolean;
  pinRibbon: () => Promise<void>;
  unpinRibbon: () => Promise<void>;
  dockMode: boolean;
  setDockMode: (dockMode: boolean) => void;
  segments: RibbonSegments;
  toggleSegment: (key: string) => void;
  notificationsEnabled: boolean;
  setNotificationsEnabled: (enabled: boolean) => void;
}

const SettingsContext = createContext<Settings | null>(null);

export function SettingsProvider({ children }: { children: ReactNode }) {
  const [theme, setTheme] = useState<ThemeKey>(readStoredTheme);
  const [ribbonVisible, setRibbonVisible] = useState(() => readStoredFlag(STORAGE_KEYS.ribbonVisible, true));
  const [segments, setSegments] = useState<RibbonSegments>(readStoredSegments);
  const [notificationsEnabled, setNotificationsEnabled] = useState(() =>
    readStoredFlag(STORAGE_KEYS.notificationsEnabled, true),
  );
  const [dockMode, setDockMode] = useState(() => readStoredFlag(STORAGE_KEYS.dockMode, false));
  const [ribbonPinned, setRibbonPinned] = useState(false);

  // Every value is written once at start too, which normalises whatever was stored.
  // The theme before the first paint, so no frame shows another one; the
  // shell's backdrop behind the page follows it (a failure keeps the old one).
  useLayoutEffect(() => {
    document.documentElement.setAttribute("data-theme", theme);
    localStorage.setItem(STORAGE_KEYS.theme, theme);
    setBackdrop(themeBackground(theme)).catch(() => undefined);
  }, [theme]);
  useEffect(() => writeStoredFlag(STORAGE_KEYS.ribbonVisible, ribbonVisible), [ribbonVisible]);
  useEffect(() => localStorage.setItem(STORAGE_KEYS.ribbonSegments, serializeSegments(segments)), [segments]);
  useEffect(() => writeStoredFlag(STORAGE_KEYS.notificationsEnabled, notificationsEnabled), [notificationsEnabled]);
  useEffect(() => writeStoredFlag(STORAGE_KEYS.dockMode, dockMode), [dockMode]);

  // The other window's changes arrive as storage events. The in-window strip
  // flag is deliberately not followed: only the main window shows and sets it.
  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      switch (event.key) {
        case STORAGE_KEYS.theme: {
          const next = event.newValue ?? DEFAULT_THEME;
          if (isKnownTheme(next)) setTheme(next);
          break;
        }
        case STORAGE_KEYS.ribbonSegments:
          setSegments(readStoredSegments());
          break;
        case STORAGE_KEYS.notificationsEnabled:
          setNotificationsEnabled(readStoredFlag(STORAGE_KEYS.notificationsEnabled, true));
          break;
        case STORAGE_KEYS.dockMode:
          setDockMode(readStoredFlag(STORAGE_KEYS.dockMode, false));
          break;
        default:
          break;
      }
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, []);

  // Destroyed-window subscriptions of past pins, ended when this store goes away.
  const unlisteners = useRef(new Set<UnlistenFn>());
  useEffect(() => {
    const pending = unlisteners.current;
    return () => {
      for (const unlisten of pending) unlisten();
      pending.clear();
    };
  }, []);

  const pinRibbon = useCallback(async () => {
    await openRibbonWindow();
    setRibbonPinned(true);
    if (!(await findWindow(RIBBON_WINDOW_LABEL))) return;
    let unlisten: UnlistenFn | null = null;
    unlisten = await onceWindowDestroyed(RIBBON_WINDOW_LABEL, () => {
      if (unlisten) unlisteners.current.delete(unlisten);
      setRibbonPinned(false);
    });
    unlisteners.current.add(unlisten);
  }, []);

  const unpinRibbon = useCallback(async () => {
    await closeRibbonWindow();
    setRibbonPinned(false);
  }, []);

  const toggleSegment = useCallback((key: string) => {
    setSegments((current) => ({ ...current, [key]: !current[key] }));
  }, []);

  const value = useMemo<Settings>(
    () => ({
      theme,
      setTheme,
      ribbonVisible,
      setRibbonVisible,
      ribbonPinned,
      pinRibbon,
      unpinRibbon,
      dockMode,
      setDockMode,
      segments,
      toggleSegment,
      notificationsEnabled,
      setNotificationsEnabled,
    }),
    [
      theme,
      ribbonVisible,
      ribbonPinned,
      pinRibbon,
      unpinRibbon,
      dockMode,
      segments,
      toggleSegment,
      notificationsEnabled,
    ],
  );

  return <SettingsContext.Provider value={value}>{children}</SettingsContext.Provider>;
}

export function useSettings(): Settings {
  const settings = useContext(SettingsContext);
  if (!settings) throw new Error("useSettings must be used within SettingsProvider");
  return settings;
}

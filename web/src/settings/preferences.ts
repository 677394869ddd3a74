// Preferences that both windows share through local storage, with their tables
// and the readers that turn stored text back into values.

export const THEMES = [
  { key: "blueprint", label: "Blueprint", swatch: ["#0b1d3a", "#ff6b4a"] },
  { key: "nova", label: "Nova", swatch: ["#1a1033", "#a78bfa"] },
  { key: "karbon", label: "Karbon", swatch: ["#121214", "#e5e7eb"] },
  { key: "gunbatimi", label: "Gün Batımı", swatch: ["#2a1220", "#fb7185"] },
  { key: "okyanus", label: "Okyanus", swatch: ["#04222a", "#22d3ee"] },
  { key: "orman", label: "Orman", swatch: ["#0e1f14", "#4ade80"] },
  { key: "kagit", label: "Kağıt", swatch: ["#f7f3e8", "#e2502f"] },
] as const;

export type ThemeKey = (typeof THEMES)[number]["key"];

export const DEFAULT_THEME: ThemeKey = "blueprint";

/** The theme's page background (its --velto-bg, the swatch's first colour), "#rrggbb". */
export function themeBackground(key: ThemeKey): string {
  return (THEMES.find((theme) => theme.key === key) ?? THEMES[0]).swatch[0];
}

export const RIBBON_SEGMENTS = ["connection", "api", "latency", "speed", "session", "device", "version"] as const;

export type RibbonSegment = (typeof RIBBON_SEGMENTS)[number];

export const RIBBON_SEGMENT_LABELS: Record<RibbonSegment, string> = {
  connection: "Bağlantı durumu",
  api: "Velto API durumu",
  latency: "Gecikme (ping)",
  speed: "İndirme hızı",
  session: "Oturum (E-Velto adresi)",
  device: "Cihaz adı",
  version: "Uygulama sürümü",
};

/** Which strip items are shown; unknown keys read from storage are carried along. */
export type RibbonSegments = Record<RibbonSegment, boolean> & Record<string, boolean>;

export const DEFAULT_RIBBON_SEGMENTS: Readonly<RibbonSegments> = Object.freeze(
  Object.fromEntries(RIBBON_SEGMENTS.map((key) => [key, true])) as RibbonSegments,
);

export const STORAGE_KEYS = {
  theme: "velto.theme",
  ribbonVisible: "velto.ribbonVisible",
  ribbonSegments: "velto.ribbonSegments",
  notificationsEnabled: "velto.notificationsEnabled",
  dockMode: "velto.dockMode",
} as const;

export function isKnownTheme(value: unknown): value is ThemeKey {
  return typeof value === "string" && THEMES.some((theme) => theme.key === value);
}

/** A stored flag is true only when its text is exactly "1"; only an absent key gives the default. */
export function readStoredFlag(key: string, fallback: boolean): boolean {
  const stored = localStorage.getItem(key);
  return stored === null ? fallback : stored === "1";
}

export function writeStoredFlag(key: string, value: boolean): void {
  localStorage.setItem(key, value ? "1" : "0");
}

export function readStoredTheme(): ThemeKey {
  const stored = localStorage.getItem(STORAGE_KEYS.theme);
  return isKnownTheme(stored) ? stored : DEFAULT_THEME;
}

function defaultSegments(): RibbonSegments {
  return { ...DEFAULT_RIBBON_SEGMENTS };
}

export function readStoredSegments(): RibbonSegments {
  const stored = localStorage.getItem(STORAGE_KEYS.ribbonSegments);
  if (!stored) return defaultSegments();
  try {
    const parsed: unknown = JSON.parse(stored);
    if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return defaultSegments();
    return { ...defaultSegments(), ...(parsed as Record<string, boolean>) };
  } catch {
    return defaultSegments();
  }
}

/** Compact JSON with the seven known items first, in display order, then any others. */
export function serializeSegments(segments: RibbonSegments): string {
  const ordered: Record<string, boolean> = {};
  for (const key of RIBBON_SEGMENTS) ordered[key] = segments[key];
  for (const [key, value] of Object.entries(segments)) {
    if (!(key in ordered)) ordered[key] = value;
  }
  return JSON.stringify(ordered);
}

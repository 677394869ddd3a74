import { existsSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { DEFAULT_THEME, THEMES } from "../../settings/preferences";

const STYLES_DIR = join(dirname(fileURLToPath(import.meta.url)), "..");
const read = (name: string) => readFileSync(join(STYLES_DIR, name), "utf8");

// Each theme recolours these; the state colours may stay at the root values.
const THEMED_TOKENS = [
  "--velto-bg",
  "--velto-surface",
  "--velto-surface-2",
  "--velto-border",
  "--velto-border-strong",
  "--velto-text",
  "--velto-muted",
  "--velto-accent",
  "--velto-accent-2",
  "--velto-accent-soft",
  "--velto-line-faint",
];

function declarations(body: string): Map<string, string> {
  const map = new Map<string, string>();
  for (const match of body.matchAll(/(--[\w-]+)\s*:\s*([^;]+);/g)) map.set(match[1], match[2].trim());
  return map;
}

function parseThemes(css: string) {
  const root = declarations(/:root\s*\{([^}]*)\}/.exec(css)![1]);
  const blocks = new Map<string, Map<string, string>>();
  for (const match of css.matchAll(/\[data-theme="([^"]+)"\]\s*\{([^}]*)\}/g)) {
    expect(blocks.has(match[1]), `duplicate block for ${match[1]}`).toBe(false);
    blocks.set(match[1], declarations(match[2]));
  }
  return { root, blocks };
}

describe("theme tokens", () => {
  const { root, blocks } = parseThemes(read("tokens.css"));

  it("has one block per selectable theme; the default theme is the root values", () => {
    const selectable = THEMES.map((t) => t.key).filter((key) => key !== DEFAULT_THEME);
    expect([...blocks.keys()].sort()).toEqual([...selectable].sort());
  });

  it.each(THEMES.map((t) => [t.key, t] as const))("%s recolours every themed token and matches its swatch", (key, theme) => {
    const block = blocks.get(key) ?? new Map<string, string>();
    const effective = new Map([...root, ...block]);
    if (key !== DEFAULT_THEME) {
      expect(THEMED_TOKENS.filter((token) => !block.has(token))).toEqual([]);
    }
    expect(effective.get("--velto-bg")).toBe(theme.swatch[0]);
    expect(effective.get("--velto-accent")).toBe(theme.swatch[1]);
  });
});

describe("font faces", () => {
  // Vite only warns when a url() does not resolve, so a mistyped file would
  // ship as a dead reference instead of failing the build.
  it("point at woff2 files that exist in the installed packages", () => {
    const require = createRequire(import.meta.url);
    const urls = [...read("fonts.css").matchAll(/url\("([^"]+)"\)/g)].map((m) => m[1]);
    expect(urls.length).toBeGreaterThan(0);
    for (const url of urls) {
      expect(url).toMatch(/\.woff2$/);
      expect(existsSync(require.resolve(url)), url).toBe(true);
    }
  });
});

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

  it.each(THEMES.map((t) => [t.key, t] as const))(
    "%s recolours every themed token and matches its swatch",
    (key, theme) => {
      const block = blocks.get(key) ?? new Map<string, string>();
      const effective = new Map([...root, ...block]);
      if (key !== DEFAULT_THEME) {
        expect(THEMED_TOKENS.filter((token) => !block.has(token))).toEqual([]);
      }
      expect(effective.get("--velto-bg")).toBe(theme.swatch[0]);
      expect(effective.get("--velto-accent")).toBe(theme.swatch[1]);
    },
  );
});

// WCAG relative luminance and contrast of #rrggbb / #rrggbbaa colours; a
// translucent colour is laid over the one below it first.
function rgba(hex: string): [number, number, number, number] {
  const v = hex.replace("#", "");
  const c = (i: number) => parseInt(v.slice(i, i + 2), 16);
  return [c(0), c(2), c(4), v.length === 8 ? c(6) / 255 : 1];
}
function over(top: string, below: [number, number, number]): [number, number, number] {
  const [r, g, b, a] = rgba(top);
  return [r * a + below[0] * (1 - a), g * a + below[1] * (1 - a), b * a + below[2] * (1 - a)];
}
function luminance([r, g, b]: [number, number, number]): number {
  const lin = (v: number) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
const contrast = (a: [number, number, number], b: [number, number, number]) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};

describe("danger buttons", () => {
  const { root, blocks } = parseThemes(read("tokens.css"));
  const button = declarations(
    /\.button-danger\s*\{([^}]*)\}/.exec(read("shared.css"))![1].replace(/(^|\s)(color|background)\s*:/g, "$1--$2:"),
  );

  it.each(THEMES.map((t) => t.key))("read clearly in %s (text at least 4.5:1 on the button)", (key) => {
    const tokens = new Map([...root, ...(blocks.get(key) ?? [])]);
    const page = over(tokens.get("--velto-bg")!, [0, 0, 0]);
    const fill = over(button.get("--background")!, page);
    const text = over(tokens.get("--velto-on-danger")!, fill);
    expect(contrast(text, fill)).toBeGreaterThanOrEqual(4.5);
  });
});

describe("status strip and dock bar", () => {
  const { root, blocks } = parseThemes(read("tokens.css"));
  const sheet = ["screens/ribbon.css", "screens/dockbar.css"]
    .map(read)
    .join("\n")
    .replace(/\/\*[\s\S]*?\*\//g, "");
  const ruleBodies = [...sheet.matchAll(/([^{}]+)\{([^{}]*)\}/g)].map((m) => ({
    selectors: m[1].split(",").map((x) => x.trim()),
    body: m[2],
  }));

  /** A property of a selector as it applies in a theme: a rule scoped to the theme wins over the plain one. */
  function valueIn(theme: string, selector: string, property: string, tokens: Map<string, string>): string {
    const find = (wanted: string) => {
      let found: string | undefined;
      for (const rule of ruleBodies) {
        if (!rule.selectors.includes(wanted)) continue;
        const match = new RegExp(`(?:^|;)\\s*${property}\\s*:\\s*([^;]+)`).exec(rule.body);
        if (match) found = match[1].trim();
      }
      return found;
    };
    const raw = find(`[data-theme="${theme}"] ${selector}`) ?? find(selector);
    expect(raw, `${selector} { ${property} }`).toBeDefined();
    return raw!.replace(/^var\((--[\w-]+)\)$/, (_, name: string) => tokens.get(name)!);
  }

  // The pinned window shows the theme's backdrop through the bar's tint; the
  // bar in the main window sits on the same backdrop.
  const SURFACES: [string, string[]][] = [
    [
      ".ribbon",
      [
        ".ribbon-item",
        ".ribbon-item strong",
        ".ribbon-item.ok",
        ".ribbon-item.warn",
        ".ribbon-item.bad",
        ".ribbon-close",
      ],
    ],
    [".dockbar", [".dockbar", ".dockbar-brand", ".dockbar-item.muted", ".ribbon-close"]],
  ];

  it.each(THEMES.map((t) => t.key))("read clearly in %s (every text at least 4.5:1 on the tinted bar)", (key) => {
    const tokens = new Map([...root, ...(blocks.get(key) ?? [])]);
    const backdrop = over(tokens.get("--velto-bg")!, [0, 0, 0]);
    const failing: string[] = [];
    for (const [bar, texts] of SURFACES) {
      const fill = over(valueIn(key, bar, "background", tokens), backdrop);
      for (const text of texts) {
        const colour = valueIn(key, text, "color", tokens);
        const ratio = contrast(over(colour, fill), fill);
        if (ratio < 4.5) failing.push(`${bar} ${text} ${colour}: ${ratio.toFixed(2)}`);
      }
    }
    expect(failing).toEqual([]);
  });
});

/** The last value of a property in a plain rule of the sheet that names exactly this selector. */
function ruleValue(sheet: string, selector: string, property: string): string | undefined {
  let found: string | undefined;
  for (const m of sheet.replace(/\/\*[\s\S]*?\*\//g, "").matchAll(/([^{}]+)\{([^{}]*)\}/g)) {
    if (
      !m[1]
        .split(",")
        .map((x) => x.trim())
        .includes(selector)
    )
      continue;
    const value = new RegExp(`(?:^|;)\\s*${property}\\s*:\\s*([^;]+)`).exec(m[2]);
    if (value) found = value[1].trim();
  }
  return found;
}

describe("small parts that must stand out in every theme", () => {
  const { root, blocks } = parseThemes(read("tokens.css"));
  const sidebar = read("screens/sidebar.css");
  const settings = read("screens/settings.css");
  /**
   * A colour as it applies in a theme, the selectors from the most specific:
   * a theme's own rule wins over the plain ones; tokens resolved.
   */
  const colour = (sheet: string, theme: string, selectors: string[], property: string, tokens: Map<string, string>) => {
    const raw = [...selectors.map((s) => `[data-theme="${theme}"] ${s}`), ...selectors]
      .map((s) => ruleValue(sheet, s, property))
      .find((value) => value !== undefined);
    expect(raw, `${selectors[0]} { ${property} }`).toBeDefined();
    return raw!
      .replace(/^var\((--[\w-]+)\)$/, (_, name: string) => tokens.get(name)!)
      .replace(/^#([0-9a-f])([0-9a-f])([0-9a-f])$/i, "#$1$1$2$2$3$3");
  };

  it.each(THEMES.map((t) => t.key))("%s: the open section's hint reads at least 4.5:1 on its tinted row", (key) => {
    const tokens = new Map([...root, ...(blocks.get(key) ?? [])]);
    // The window's backdrop and the frame paint the theme's background; the
    // panel's glass and the active row's tint lie over it.
    const glass = over(tokens.get("--velto-surface")!, over(tokens.get("--velto-bg")!, [0, 0, 0]));
    const row = over(colour(sidebar, key, [".sidebar-nav-item.active"], "background", tokens), glass);
    const hint = colour(
      sidebar,
      key,
      [".sidebar-nav-item.active .sidebar-nav-hint", ".sidebar-nav-hint"],
      "color",
      tokens,
    );
    expect(contrast(over(hint, row), row)).toBeGreaterThanOrEqual(4.5);
  });

  it.each(THEMES.map((t) => t.key))("%s: an on switch's knob stands out from its track", (key) => {
    const tokens = new Map([...root, ...(blocks.get(key) ?? [])]);
    const track = over(
      colour(settings, key, [".switch.on"], "background", tokens),
      over(tokens.get("--velto-bg")!, [0, 0, 0]),
    );
    const knob = over(colour(settings, key, [".switch.on .switch-knob", ".switch-knob"], "background", tokens), track);
    // The pale accents of the dark themes leave the white knob at about 1.7:1;
    // a knob nearly the track's own colour (1.2:1) is lost.
    expect(contrast(knob, track)).toBeGreaterThanOrEqual(1.7);
  });

  const shared = read("shared.css");
  const mail = read("screens/mail.css");
  const base = read("base.css");
  const themed = (key: string) => new Map([...root, ...(blocks.get(key) ?? [])]);
  /** The page (the theme's background) and a card's glass over it. */
  const grounds = (tokens: Map<string, string>) => {
    const page = over(tokens.get("--velto-bg")!, [0, 0, 0]);
    return { page, card: over(tokens.get("--velto-surface")!, page) };
  };

  it.each(THEMES.map((t) => t.key))("%s: small text on pills and tinted rows reads at least 4.5:1", (key) => {
    const tokens = themed(key);
    const { page, card } = grounds(tokens);
    const failing: string[] = [];
    const check = (name: string, text: string, fill: [number, number, number]) => {
      const ratio = contrast(over(text, fill), fill);
      if (ratio < 4.5) failing.push(`${name}: ${ratio.toFixed(2)}`);
    };
    const pill = (selector: string, ground: [number, number, number]) =>
      over(colour(shared, key, [selector], "background", tokens), ground);
    for (const selector of [".badge", ".badge.success", ".badge.muted", ".badge.danger"]) {
      const text = colour(shared, key, [selector], "color", tokens);
      check(`${selector} on the page`, text, pill(selector, page));
      check(`${selector} on a card`, text, pill(selector, card));
    }
    // The sidebar's unread count, also on the open section's tinted row.
    const activeRow = over(colour(sidebar, key, [".sidebar-nav-item.active"], "background", tokens), card);
    check(
      ".badge.danger on the active row",
      colour(shared, key, [".badge.danger"], "color", tokens),
      pill(".badge.danger", activeRow),
    );
    const selected = over(colour(mail, key, [".mail-list-item.selected"], "background", tokens), card);
    for (const part of [".mail-item-date", ".mail-item-subject"])
      check(`${part} on the selected mail row`, colour(mail, key, [part], "color", tokens), selected);
    // The hero's greeting line under the centre of its accent glow.
    check(
      ".view-hero-eyebrow",
      colour(shared, key, [".view-hero-eyebrow"], "color", tokens),
      over(tokens.get("--velto-accent-soft")!, page),
    );
    expect(failing).toEqual([]);
  });

  // A control's shape needs 3:1 against what lies next to it.
  it.each(THEMES.map((t) => t.key))("%s: an off switch's knob stands out 3:1 from its track and the card", (key) => {
    const tokens = themed(key);
    const { card } = grounds(tokens);
    const track = over(colour(settings, key, [".switch:not(.on)", ".switch"], "background", tokens), card);
    const knob = over(
      colour(settings, key, [".switch:not(.on) .switch-knob", ".switch-knob"], "background", tokens),
      track,
    );
    expect(contrast(knob, track)).toBeGreaterThanOrEqual(3);
    expect(contrast(knob, card)).toBeGreaterThanOrEqual(3);
  });

  it.each(THEMES.map((t) => t.key))(
    "%s: a check box's edge reads 3:1 on the page and a card; its tick 3:1 on its fill",
    (key) => {
      const tokens = themed(key);
      const { page, card } = grounds(tokens);
      const box = 'input[type="checkbox"]';
      expect(ruleValue(base, box, "appearance")).toBe("none");
      const edge = colour(base, key, [box], "border", tokens).replace(/^.*\bvar\((--[\w-]+)\)$/, (_, name: string) =>
        tokens.get(name)!,
      );
      expect(contrast(over(edge, page), page)).toBeGreaterThanOrEqual(3);
      expect(contrast(over(edge, card), card)).toBeGreaterThanOrEqual(3);
      const fill = over(colour(base, key, [`${box}:checked`], "background-color", tokens), card);
      const tick = /stroke='%23([0-9a-f]{6})'/i.exec(ruleValue(base, `${box}:checked`, "background-image") ?? "");
      expect(tick, "the tick's stroke").not.toBeNull();
      expect(contrast(over(`#${tick![1]}`, fill), fill)).toBeGreaterThanOrEqual(3);
    },
  );
});

// A dialog's card (the compose form, the blocked senders) lies over the view
// dimmed by its overlay; without a GPU its glass is that tint exactly, and
// composited it blurs the same dimmed view.
describe("dialog cards", () => {
  const { root, blocks } = parseThemes(read("tokens.css"));
  const sheet = ["screens/compose.css", "shared.css", "base.css"].map(read).join("\n");
  const dim = ruleValue(read("screens/compose.css"), ".compose-overlay", "--overlay-dim")!;
  /** The value of the first selector that has one, a theme's own rule first; tokens resolved. */
  const colour = (theme: string, selectors: string[], property: string, tokens: Map<string, string>) => {
    const raw = [...selectors.map((s) => `[data-theme="${theme}"] ${s}`), ...selectors]
      .map((s) => ruleValue(sheet, s, property))
      .find((value) => value !== undefined);
    expect(raw, `${selectors.at(-1)} { ${property} }`).toBeDefined();
    return raw!.replace(/^var\((--[\w-]+)\)$/, (_, name: string) => tokens.get(name)!);
  };

  it.each(THEMES.map((t) => t.key))(
    "%s: labels and quiet buttons read 4.5:1 on the card, a field's placeholder 3:1",
    (key) => {
      const tokens = new Map([...root, ...(blocks.get(key) ?? [])]);
      const card = over(tokens.get("--velto-surface-2")!, over(dim, over(tokens.get("--velto-bg")!, [0, 0, 0])));
      const field = over(colour(key, ["textarea"], "background", tokens), card);
      const failing: string[] = [];
      const check = (name: string, text: string, ground: [number, number, number], least: number) => {
        const ratio = contrast(over(text, ground), ground);
        if (ratio < least) failing.push(`${name} ${text}: ${ratio.toFixed(2)}`);
      };
      check("label", colour(key, [".compose-card .field label", ".field label"], "color", tokens), card, 4.5);
      check("ghost button", colour(key, [".compose-card .button-ghost", ".button-ghost"], "color", tokens), card, 4.5);
      check(
        "placeholder",
        colour(key, [".compose-card input::placeholder", "input::placeholder"], "color", tokens),
        field,
        3,
      );
      expect(failing).toEqual([]);
    },
  );
});

describe("font faces", () => {
  const faces = [...read("fonts.css").matchAll(/@font-face\s*\{([^}]*)\}/g)].map((m) => ({
    family: /font-family:\s*"([^"]+)"/.exec(m[1])![1],
    weight: Number(/font-weight:\s*(\d+)/.exec(m[1])![1]),
    url: /url\("([^"]+)"\)/.exec(m[1])![1],
  }));

  // The families and weights the design names; each in both subsets.
  it.each([
    ["Space Grotesk", [500, 600, 700]],
    ["IBM Plex Sans", [400, 500, 600, 700]],
    ["IBM Plex Mono", [500, 600, 700]],
  ] as const)("%s is bundled in the named weights, latin and latin-ext", (family, weights) => {
    const declared = faces.filter((f) => f.family === family);
    const subsets = (weight: number) =>
      declared
        .filter((f) => f.weight === weight)
        .map((f) => /-(latin(?:-ext)?)-\d+-normal\.woff2$/.exec(f.url)?.[1])
        .sort();
    expect([...new Set(declared.map((f) => f.weight))].sort()).toEqual([...weights]);
    for (const weight of weights) expect(subsets(weight), `${family} ${weight}`).toEqual(["latin", "latin-ext"]);
  });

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

describe("endless animations", () => {
  // Progress indicators move while their work lasts. Painted without a GPU,
  // every other endless animation repaints an idle window forever unless it
  // rests with it or is replaced by steps; composited, they cost next to nothing.
  const PROGRESS = [".spin", ".download-bar-fill.indeterminate"];
  const SOFTWARE = ':root[data-render="software"]';
  const SOFTWARE_REST = `${SOFTWARE}[data-motion="rest"] `;
  const ANY_REST = ':root[data-motion="rest"] ';
  const rules = (file: string) =>
    [
      ...read(file)
        .replace(/\/\*[\s\S]*?\*\//g, "")
        .matchAll(/([^{}]+)\{([^{}]*)\}/g),
    ].map((m) => ({
      selectors: m[1].split(",").map((s) => s.trim()),
      body: m[2],
    }));
  /** The elements whose selectors in motion.css start with `prefix`, in rules whose body matches `body`. */
  const held = (prefix: string, body: RegExp) =>
    rules("motion.css")
      .filter((rule) => body.test(rule.body))
      .flatMap((rule) => rule.selectors)
      .filter((selector) => selector.startsWith(prefix))
      .map((selector) => selector.slice(prefix.length));
  const PAUSED = /animation-play-state:\s*paused/;

  it("rest or give way to steps without a GPU while the window is not in use, unless they show progress", () => {
    const files = [...read("index.css").matchAll(/@import "\.\/([^"]+)"/g)].map((m) => m[1]);
    const endless = files.flatMap((file) =>
      rules(file)
        .filter((rule) => /animation(?:-iteration-count)?\s*:[^;]*\binfinite\b/.test(rule.body))
        .flatMap((rule) => rule.selectors),
    );
    const quiet = [
      ...held(SOFTWARE_REST, PAUSED),
      ...held(ANY_REST, PAUSED),
      ...held(`${SOFTWARE} `, /animation:\s*none/),
    ];
    expect(endless.length).toBeGreaterThan(0);
    expect(endless.filter((selector) => !PROGRESS.includes(selector) && !quiet.includes(selector))).toEqual([]);
  });

  it("never stop the strip's marquee or the approval ring, and composited nothing rests", () => {
    expect(held(ANY_REST, PAUSED)).toEqual([]);
    const resting = held(SOFTWARE_REST, PAUSED);
    expect(resting).not.toContain(".ribbon-track");
    expect(resting.filter((selector) => /login-approval|spin/.test(selector))).toEqual([]);
    expect(held(`${SOFTWARE} `, /animation:\s*none/)).toEqual([".ribbon-track"]);
  });
});

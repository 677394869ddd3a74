// The frame's backdrop (screens/frame.css, `.app-shell`) drawn into a bitmap.
// Without a GPU, WebKit paints that backdrop's five layers again under every
// change on screen: a scrolled list, a pushed notification, the strip's
// marquee. From a bitmap each such frame only copies pixels. The geometry
// here is the style sheet's; a change to one belongs in the other.

/** Red, green, blue (0–255) and alpha (0–1). */
export type Rgba = readonly [number, number, number, number];

/** The theme's colours the backdrop is made of, as CSS colour values. */
export interface BackdropColors {
  /** --velto-bg: the base under everything. */
  base: string;
  /** --velto-line-faint: the grid. */
  line: string;
  /** --velto-accent-soft: the glow over the top-left corner. */
  glow: string;
  /** --velto-accent-2: the glow in the top-right corner, at 16 %. */
  glowRight: string;
}

export const GRID_PX = 36;
export const RIGHT_GLOW_STRENGTH = 0.16;

export interface Glow {
  /** The ellipse's radii in CSS pixels. */
  radiusX: number;
  radiusY: number;
  /** Its centre, as shares of the window's width and height. */
  atX: number;
  atY: number;
  /** Where the colour has faded out, as a share of the radii. */
  fadeAt: number;
}

export const LEFT_GLOW: Glow = { radiusX: 900, radiusY: 500, atX: 0.15, atY: -0.1, fadeAt: 0.6 };
export const RIGHT_GLOW: Glow = { radiusX: 700, radiusY: 500, atX: 1, atY: 0, fadeAt: 0.55 };

export function readBackdropColors(style: CSSStyleDeclaration): BackdropColors {
  const token = (name: string) => style.getPropertyValue(name).trim();
  return {
    base: token("--velto-bg"),
    line: token("--velto-line-faint"),
    glow: token("--velto-accent-soft"),
    glowRight: token("--velto-accent-2"),
  };
}

const HEX = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i;
const RGBA = /^rgba\(([\d.]+), ([\d.]+), ([\d.]+), ([\d.]+)\)$/;

/**
 * A CSS colour as the canvas reads it (the canvas hands back "#rrggbb" or
 * "rgba(…)"); transparent when it cannot read it.
 */
export function canvasColor(context: CanvasRenderingContext2D, css: string): Rgba {
  context.fillStyle = "rgba(0, 0, 0, 0)";
  context.fillStyle = css; // an unreadable value leaves the one before
  const read = String(context.fillStyle);
  const hex = HEX.exec(read);
  if (hex) return [parseInt(hex[1], 16), parseInt(hex[2], 16), parseInt(hex[3], 16), 1];
  const rgba = RGBA.exec(read);
  if (rgba) return [Number(rgba[1]), Number(rgba[2]), Number(rgba[3]), Number(rgba[4])];
  return [0, 0, 0, 0];
}

const cssOf = ([r, g, b, a]: Rgba) => `rgba(${r}, ${g}, ${b}, ${a})`;

/**
 * One glow: the colour fading to nothing along an ellipse. It fades to the
 * same colour at no alpha, as CSS gradients blend (premultiplied), never
 * through black.
 */
function paintGlow(context: CanvasRenderingContext2D, width: number, height: number, glow: Glow, colour: Rgba) {
  const centreX = glow.atX * width;
  const centreY = glow.atY * height;
  const squash = glow.radiusY / glow.radiusX;
  context.save();
  context.translate(centreX, centreY);
  context.scale(1, squash);
  const gradient = context.createRadialGradient(0, 0, 0, 0, 0, glow.radiusX * glow.fadeAt);
  gradient.addColorStop(0, cssOf(colour));
  gradient.addColorStop(1, cssOf([colour[0], colour[1], colour[2], 0]));
  context.fillStyle = gradient;
  context.fillRect(-centreX, -centreY / squash, width, height / squash);
  context.restore();
}

/**
 * Paints the backdrop over a `width` × `height` (CSS pixels) area, bottom
 * layer first as CSS stacks them: base, vertical and horizontal grid lines,
 * the right glow, the left glow. The style sheet's base is the theme's
 * background at 55 % over that same background, so the theme's background.
 */
export function paintBackdrop(
  context: CanvasRenderingContext2D,
  width: number,
  height: number,
  colors: BackdropColors,
): void {
  const line = canvasColor(context, colors.line);
  const glow = canvasColor(context, colors.glow);
  const right = canvasColor(context, colors.glowRight);

  context.fillStyle = colors.base;
  context.fillRect(0, 0, width, height);
  context.fillStyle = cssOf(line);
  for (let x = 0; x < width; x += GRID_PX) context.fillRect(x, 0, 1, height);
  for (let y = 0; y < height; y += GRID_PX) context.fillRect(0, y, width, 1);
  paintGlow(context, width, height, RIGHT_GLOW, [right[0], right[1], right[2], right[3] * RIGHT_GLOW_STRENGTH]);
  paintGlow(context, width, height, LEFT_GLOW, glow);
}

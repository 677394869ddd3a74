import { useLayoutEffect, useRef } from "react";
import { paintBackdrop, readBackdropColors } from "./backdropPainting";

/**
 * The frame's backdrop as a bitmap under the page, where the window is
 * painted without a GPU (software.css then drops the style sheet's own). It
 * is drawn before the first frame and again when the window's size, its pixel
 * density or the theme changes, at once, so that no frame shows the old one.
 */
export function SoftwareBackdrop() {
  const canvasRef = useRef<HTMLCanvasElement>(null);

  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    const context = canvas?.getContext("2d");
    if (!canvas || !context) return;
    const root = document.documentElement;
    let density: MediaQueryList | null = null;

    const paint = () => {
      const scale = window.devicePixelRatio || 1;
      const width = window.innerWidth;
      const height = window.innerHeight;
      canvas.width = Math.round(width * scale);
      canvas.height = Math.round(height * scale);
      context.setTransform(scale, 0, 0, scale, 0, 0);
      paintBackdrop(context, width, height, readBackdropColors(getComputedStyle(root)));
    };
    // A media query for the current density tells when it changes.
    const watchDensity = () => {
      density?.removeEventListener("change", onDensity);
      density = window.matchMedia?.(`(resolution: ${window.devicePixelRatio || 1}dppx)`) ?? null;
      density?.addEventListener("change", onDensity);
    };
    const onDensity = () => {
      watchDensity();
      paint();
    };

    paint();
    watchDensity();
    window.addEventListener("resize", paint);
    const themes = new MutationObserver(paint);
    themes.observe(root, { attributes: true, attributeFilter: ["data-theme"] });
    return () => {
      window.removeEventListener("resize", paint);
      density?.removeEventListener("change", onDensity);
      themes.disconnect();
    };
  }, []);

  return <canvas ref={canvasRef} className="app-backdrop" aria-hidden="true" />;
}

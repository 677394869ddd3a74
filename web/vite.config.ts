import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// One page document, one module bundle, one style sheet, plus the local font
// files; the native build compresses and embeds everything under dist/.
export default defineConfig({
  plugins: [react()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: false,
  },
  test: {
    globals: true,
    environment: "jsdom",
    setupFiles: ["./src/test/setup.ts"],
    css: false,
    restoreMocks: true,
  },
});

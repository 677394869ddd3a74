import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { readFileSync } from "node:fs";

// The support address the page names is the one the back end sends to: the
// build script passes the one value to both; otherwise the CMake default holds.
function supportAddress(): string {
  const fromBuild = process.env.VELTO_SUPPORT_ADDRESS;
  if (fromBuild) return fromBuild;
  const cmake = readFileSync(new URL("../CMakeLists.txt", import.meta.url), "utf8");
  const fallback = /set\(VELTO_SUPPORT_ADDRESS "([^"]*)"/.exec(cmake)?.[1];
  if (!fallback) throw new Error("VELTO_SUPPORT_ADDRESS default not found in CMakeLists.txt");
  return fallback;
}

// One page document, one module bundle, one style sheet, plus the local font
// files; the native build compresses and embeds everything under dist/.
export default defineConfig({
  plugins: [react()],
  base: "/",
  define: {
    __VELTO_SUPPORT_ADDRESS__: JSON.stringify(supportAddress()),
  },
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
    // The suite runs beside native builds and other suites; a test that takes
    // a fraction of a second alone can take many seconds on a busy machine.
    // These limits only end tests that hang.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    teardownTimeout: 60_000,
    // A worker that does not report within a minute of its start fails its
    // files, a limit Vitest does not let us change; fewer workers start
    // sooner on a machine that is already busy.
    maxWorkers: "50%",
  },
});

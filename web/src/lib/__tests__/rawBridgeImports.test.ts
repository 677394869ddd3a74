import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";

// The screens reach the back end only through the typed command layer
// (bridge.ts) and the shell's helpers (shell.ts); the raw bridge (ipc.ts) takes
// any command name and any arguments, so only this folder may name it. Any
// relative module path in a file counts, whatever the construct: a static or
// dynamic import, a re-export, vi.mock, vi.importActual.

const SRC = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const LIB = join(SRC, "lib");
const RAW_BRIDGE = join(LIB, "ipc");

function allSourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return allSourceFiles(path);
    return /\.(ts|tsx|js|jsx|mjs)$/.test(entry.name) ? [path] : [];
  });
}

/** The relative module paths in `source` that name the raw bridge, as written. */
function rawBridgePaths(file: string, source: string): string[] {
  const paths = [...source.matchAll(/["'`](\.{1,2}\/[^"'`\s]*)["'`]/g)].map((m) => m[1]);
  return paths.filter((path) => {
    const target = resolve(dirname(file), path).replace(/\.(ts|tsx|js|jsx|mjs)$/, "");
    return target === RAW_BRIDGE || target === join(RAW_BRIDGE, "index");
  });
}

const outsideLib = (file: string) => relative(LIB, file).startsWith("..");

describe("the raw bridge", () => {
  it("is named only inside src/lib", () => {
    const files = allSourceFiles(SRC);
    expect(files.map((f) => relative(SRC, f))).toEqual(expect.arrayContaining(["main.tsx", join("lib", "bridge.ts")]));
    const offenders = files
      .filter(outsideLib)
      .flatMap((file) =>
        rawBridgePaths(file, readFileSync(file, "utf8")).map((path) => `${relative(SRC, file)}: ${path}`),
      );
    expect(offenders).toEqual([]);
  });

  // The scan itself, on sources placed where they would sit in the tree.
  it.each<[string, string, string, string[]]>([
    ["a named import", "mail/useMailbox.ts", 'import { invoke } from "../lib/ipc";', ["../lib/ipc"]],
    ["a type-only import", "mail/a/b.ts", "import type { UnlistenFn } from '../../lib/ipc';", ["../../lib/ipc"]],
    ["a re-export with extension", "app/x.ts", 'export * from "../lib/ipc.ts";', ["../lib/ipc.ts"]],
    ["a dynamic import", "app/x.tsx", 'const m = await import("../lib/ipc");', ["../lib/ipc"]],
    ["a mock in a test", "app/__tests__/x.test.tsx", 'vi.mock("../../lib/ipc", () => ({}));', ["../../lib/ipc"]],
    ["a detour through another folder", "app/x.ts", 'import "../mail/../lib/ipc";', ["../mail/../lib/ipc"]],
    ["the typed layer", "app/x.ts", 'import { apiGet } from "../lib/bridge";', []],
    ["a file of the same name elsewhere", "notify/x.ts", 'import { f } from "./ipc";', []],
    ["a longer name", "app/x.ts", 'import { f } from "../lib/ipcTools";', []],
    ["a package", "app/x.ts", 'import { f } from "ipc";', []],
  ])("finds %s", (_name, file, source, expected) => {
    expect(rawBridgePaths(join(SRC, file), source)).toEqual(expected);
  });
});

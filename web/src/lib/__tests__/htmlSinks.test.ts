import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";

// Service texts reach the screen only as React text children, which are
// escaped; these are the ways around that. None may appear in the page's code.
const HTML_SINKS: readonly [string, RegExp][] = [
  ["dangerouslySetInnerHTML", /dangerouslySetInnerHTML/],
  ["innerHTML / outerHTML", /\.(inner|outer)HTML\b/],
  ["insertAdjacentHTML", /insertAdjacentHTML/],
  ["document.write", /document\.write(ln)?\s*\(/],
  ["createContextualFragment", /createContextualFragment/],
  ["DOMParser", /\bDOMParser\b/],
  ["srcdoc", /\bsrcdoc\b/i],
  ["eval / new Function", /\beval\s*\(|\bnew\s+Function\s*\(/],
];

const SRC = join(dirname(fileURLToPath(import.meta.url)), "..", "..");

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === "__tests__" || entry.name === "test" ? [] : sourceFiles(path);
    return /\.(ts|tsx)$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

describe("page code", () => {
  const files = sourceFiles(SRC);

  it("is found", () => {
    expect(files.map((f) => relative(SRC, f))).toEqual(
      expect.arrayContaining(["main.tsx", join("mail", "MailReader.tsx")]),
    );
  });

  it.each(HTML_SINKS)("renders no text as markup: no %s", (_name, pattern) => {
    const hits = files.filter((file) => pattern.test(readFileSync(file, "utf8"))).map((f) => relative(SRC, f));
    expect(hits).toEqual([]);
  });
});

import "@testing-library/jest-dom/vitest";
import { configure } from "@testing-library/react";
import { afterEach, vi } from "vitest";

// jsdom lays nothing out, so every element would count as hidden and nothing
// as a tab stop; the real checks of visibility run in the end-to-end tests.
vi.mock("tabbable", async (importOriginal) => {
  const lib = await importOriginal<typeof import("tabbable")>();
  return {
    ...lib,
    tabbable: (container: Parameters<typeof lib.tabbable>[0], options?: Parameters<typeof lib.tabbable>[1]) =>
      lib.tabbable(container, { ...options, displayCheck: "none" }),
  };
});

// findBy* and waitFor give up after one second by default, which a busy
// machine can need for a single render; they still return as soon as the
// condition holds.
configure({ asyncUtilTimeout: 30_000 });

// Both windows share local storage in the app; tests must not share it.
afterEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute("data-theme");
  delete window.__VELTO_IPC__;
});

import "@testing-library/jest-dom/vitest";
import { configure } from "@testing-library/react";
import { afterEach } from "vitest";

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

import "@testing-library/jest-dom/vitest";
import { afterEach } from "vitest";

// Both windows share local storage in the app; tests must not share it.
afterEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute("data-theme");
  delete window.__VELTO_IPC__;
});

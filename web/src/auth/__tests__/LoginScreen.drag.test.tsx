import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { fireEvent, render } from "@testing-library/react";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { AuthProvider } from "../AuthProvider";
import { LoginScreen } from "../LoginScreen";
import { advance, installService, type ServiceDouble } from "./serviceDouble";

// Runs the shell's own page script for drag regions against the screen, so the
// test fails if either side changes how a press is told apart.
const DRAG_SCRIPT = fileURLToPath(
  new globalThis.URL("../../../../src/shell/page_scripts/drag_regions.js", import.meta.url).href,
);

let service: ServiceDouble;

beforeAll(() => {
  vi.useFakeTimers();
  service = installService();
  service.ipc.handle("has_session", false);
  service.ipc.handleOp("window:start_dragging", null);
  service.ipc.handleOp("window:toggle_maximize", null);
  new Function(readFileSync(DRAG_SCRIPT, "utf8"))();
});

afterAll(() => {
  vi.useRealTimers();
  service.ipc.uninstall();
});

describe("LoginScreen window dragging", () => {
  it("drags from the backdrop only, never from the card or its controls", async () => {
    const { container } = render(
      <AuthProvider>
        <LoginScreen />
      </AuthProvider>,
    );
    await advance();
    const drags = () => service.ipc.op.mock.calls.filter(([name]) => name === "window:start_dragging").length;

    // A press becomes a drag once the pointer moves with the button held.
    const pressAndMove = (target: Element) => {
      fireEvent.mouseDown(target, { button: 0, detail: 1, screenX: 100, screenY: 100 });
      fireEvent.mouseMove(target, { buttons: 1, screenX: 120, screenY: 110 });
      fireEvent.mouseUp(target, { button: 0 });
    };
    for (const target of [
      container.querySelector(".login-card")!,
      container.querySelector(".login-title")!,
      container.querySelector("#identifier")!,
      container.querySelector(".login-submit")!,
    ]) {
      pressAndMove(target);
    }
    expect(drags()).toBe(0);

    pressAndMove(container.querySelector(".login-screen")!);
    expect(drags()).toBe(1);
  });
});

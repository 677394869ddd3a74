import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ErrorBoundary } from "../ErrorBoundary";

let broken: boolean;
let renders: number;

function Fragile() {
  renders++;
  if (broken) throw new Error("kaputt");
  return <p>içerik</p>;
}

beforeEach(() => {
  broken = false;
  renders = 0;
  // React reports every caught error on the console; the test expects them.
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => vi.mocked(console.error).mockRestore());

const card = () => screen.queryByRole("alert");

describe("error boundary", () => {
  it("shows its children while they render", () => {
    render(
      <ErrorBoundary>
        <Fragile />
      </ErrorBoundary>,
    );
    expect(screen.getByText("içerik")).toBeInTheDocument();
    expect(card()).toBeNull();
  });

  it("puts the error card with its retry button in place of a child that throws, and keeps its siblings", () => {
    broken = true;
    render(
      <div>
        <span>yan bölüm</span>
        <ErrorBoundary>
          <Fragile />
        </ErrorBoundary>
      </div>,
    );
    expect(screen.getByText("yan bölüm")).toBeInTheDocument();
    expect(screen.queryByText("içerik")).toBeNull();
    expect(card()).toHaveClass("card");
    expect(screen.getByText("Bu bölüm gösterilemedi.")).toHaveClass("error-text");
    expect(screen.getByRole("button", { name: "Tekrar Dene" })).toHaveClass("button-secondary", "button");
  });

  it("Tekrar Dene renders the child again: the card stays while it still throws and goes once it renders", async () => {
    broken = true;
    render(
      <ErrorBoundary>
        <Fragile />
      </ErrorBoundary>,
    );
    const before = renders;
    await userEvent.click(screen.getByRole("button", { name: "Tekrar Dene" }));
    expect(renders).toBeGreaterThan(before);
    expect(card()).not.toBeNull();

    broken = false;
    await userEvent.click(screen.getByRole("button", { name: "Tekrar Dene" }));
    expect(screen.getByText("içerik")).toBeInTheDocument();
    expect(card()).toBeNull();
  });

  it("hands the card to the frame given, and only when a child throws", () => {
    const frame = (inner: ReactNode) => <div data-testid="backdrop">{inner}</div>;
    const { rerender } = render(
      <ErrorBoundary frame={frame}>
        <Fragile />
      </ErrorBoundary>,
    );
    expect(screen.queryByTestId("backdrop")).toBeNull();
    broken = true;
    rerender(
      <ErrorBoundary frame={frame}>
        <Fragile />
      </ErrorBoundary>,
    );
    expect(screen.getByTestId("backdrop")).toContainElement(card());
  });
});

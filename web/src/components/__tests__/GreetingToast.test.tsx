import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { GREETINGS, GreetingToast } from "../GreetingToast";

describe("GreetingToast", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("shows one of the greetings and hides itself after 6000 ms", () => {
    vi.spyOn(Math, "random").mockReturnValue(0.99);
    render(<GreetingToast />);
    const toast = screen.getByRole("button", { name: /Hoş geldin! Ne yaparsan yap/ });
    expect(toast).toHaveAttribute("title", "Kapatmak için tıkla");
    expect(toast).toHaveClass("greeting-toast", "glass-strong");
    expect(GREETINGS).toContain(toast.querySelector(".greeting-toast-text")?.textContent);

    act(() => {
      vi.advanceTimersByTime(5999);
    });
    expect(screen.queryByRole("button")).toBeInTheDocument();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(screen.queryByRole("button")).not.toBeInTheDocument();
  });

  it("hides at once when pressed and stays hidden", () => {
    render(<GreetingToast />);
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    fireEvent.click(screen.getByRole("button"));
    expect(screen.queryByRole("button")).not.toBeInTheDocument();
    act(() => {
      vi.advanceTimersByTime(6000);
    });
    expect(screen.queryByRole("button")).not.toBeInTheDocument();
  });

  it("cancels its timer when removed early", () => {
    const { unmount } = render(<GreetingToast />);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

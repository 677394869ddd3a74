import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { makeProfile } from "../../test/profiles";
import { Sidebar, type SidebarProps } from "../Sidebar";

function renderSidebar(props: Partial<SidebarProps> = {}) {
  const all: SidebarProps = {
    active: "dashboard",
    onSelect: vi.fn(),
    me: makeProfile(),
    onLogout: vi.fn(),
    onOpenDownloads: vi.fn(),
    downloadsActiveCount: 0,
    notificationsUnread: 0,
    ...props,
  };
  render(<Sidebar {...all} />);
  return all;
}

const notificationsItem = () => screen.getByRole("button", { name: /Bildirimler/ });

describe("Sidebar", () => {
  it.each([
    [0, null],
    [99, "99"],
    [100, "99+"],
  ])("shows an unread count of %i as %s", (unread, text) => {
    renderSidebar({ notificationsUnread: unread });
    const badge = notificationsItem().querySelector(".badge.danger");
    if (text === null) expect(badge).toBeNull();
    else expect(badge).toHaveTextContent(text);
  });

  it("shows the uncapped downloads pill only while downloads run", async () => {
    const props = renderSidebar({ downloadsActiveCount: 120 });
    const button = screen.getByRole("button", { name: /İndirilenler/ });
    expect(within(button).getByText("120")).toHaveClass("badge");
    await userEvent.click(button);
    expect(props.onOpenDownloads).toHaveBeenCalledTimes(1);
  });

  it("has no downloads pill when nothing runs", () => {
    renderSidebar({ downloadsActiveCount: 0 });
    expect(screen.getByRole("button", { name: "İndirilenler" }).querySelector(".badge")).toBeNull();
  });

  it("marks the active item, selects on press (also the active one) and signs out without asking", async () => {
    const props = renderSidebar({ active: "mail" });
    const mail = screen.getByRole("button", { name: /Velto Mail/ });
    expect(mail).toHaveClass("sidebar-nav-item", "active");
    expect(screen.getByRole("button", { name: /Panel/ })).not.toHaveClass("active");
    await userEvent.click(mail);
    await userEvent.click(screen.getByRole("button", { name: /Güvenlik/ }));
    expect(props.onSelect).toHaveBeenNthCalledWith(1, "mail");
    expect(props.onSelect).toHaveBeenNthCalledWith(2, "security");
    await userEvent.click(screen.getByRole("button", { name: "Çıkış Yap" }));
    expect(props.onLogout).toHaveBeenCalledTimes(1);
  });

  it("shows the user block and the constant brand subtitle", () => {
    document.documentElement.setAttribute("data-theme", "okyanus");
    renderSidebar({ me: makeProfile({ address: "zeynep@velto.example", deviceName: "Ev Bilgisayarı" }) });
    expect(screen.getByText("Blueprint")).toHaveClass("sidebar-brand-sub");
    expect(screen.getByText("zeynep@velto.example")).toHaveAttribute("title", "zeynep@velto.example");
    expect(screen.getByText("Ev Bilgisayarı")).toHaveClass("sidebar-user-device");
    expect(screen.getByText("ZE")).toHaveClass("sidebar-avatar");
  });
});

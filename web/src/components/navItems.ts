export type SectionKey = "dashboard" | "notifications" | "mail" | "devices" | "agent" | "security" | "settings";

export interface NavItem {
  key: SectionKey;
  label: string;
  icon: string;
  hint: string;
}

export const NAV_ITEMS: readonly NavItem[] = [
  { key: "dashboard", label: "Panel", icon: "\u25E7", hint: "Genel Bakış" },
  { key: "notifications", label: "Bildirimler", icon: "\u25C9", hint: "Velto Notify" },
  { key: "mail", label: "Velto Mail", icon: "\u2709", hint: "Gelen Kutusu" },
  { key: "devices", label: "Cihazlar", icon: "\u25A3", hint: "Oturumlar" },
  { key: "agent", label: "Velto Agent", icon: "\u25C8", hint: "VeltoOS & Store" },
  { key: "security", label: "Güvenlik", icon: "\u25CE", hint: "Hesap" },
  { key: "settings", label: "Ayarlar", icon: "\u2699", hint: "Tema & Şerit" },
];

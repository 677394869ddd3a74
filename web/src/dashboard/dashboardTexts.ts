// Texts and label tables of the dashboard.

export const ACCOUNT_TYPE_LABELS: Readonly<Record<string, string>> = {
  BIREYSEL: "Bireysel Hesap",
  OGRENCI: "Öğrenci Hesabı",
};

/** The label of an account type, or the type as it came. */
export function accountTypeLabel(type: string): string {
  return Object.prototype.hasOwnProperty.call(ACCOUNT_TYPE_LABELS, type) ? ACCOUNT_TYPE_LABELS[type] : type;
}

export const WELCOME = "Hoş geldin";
export const NO_LINKED_IDENTITIES = "Başka bağlı bir E-Kimlik yok.";

export const COUNTER_MAIL = "Yeni mail";
export const COUNTER_UNREAD = "Okunmamış bildirim";
export const COUNTER_APPROVALS = "Bekleyen onay";
export const COUNT_UNKNOWN = "…";

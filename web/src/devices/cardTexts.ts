// Texts and label tables of the cards the devices view shows: pending
// approvals, crash reports and education boards.

export const CRASH_KIND_LABELS: Readonly<Record<string, string>> = {
  watchdog: "Takılma",
  panic: "Çekirdek paniği",
  exception: "Çekirdek istisnası",
};

/** The label of a crash kind, or the kind as it came. */
export function crashKindLabel(kind: string): string {
  return Object.prototype.hasOwnProperty.call(CRASH_KIND_LABELS, kind) ? CRASH_KIND_LABELS[kind] : kind;
}

export const APPROVALS_TITLE = "Bekleyen Onaylar";
export const RESET_PREFIX = "⚠ Şifre sıfırlama · ";
export const LOGIN_PREFIX = "Yeni cihazdan giriş · ";
export const UNKNOWN_IP = "Bilinmeyen IP";
export const APPROVE = "Onayla";
export const DENY = "Reddet";
export const resetApprovalQuestion = (deviceName: string): string =>
  `${deviceName} cihazına hesabınızın şifresini değiştirme izni verilsin mi?`;

export const CRASH_TITLE = "Hata Raporları";
export const SHOW_LOG = "Günlüğü göster";
export const HIDE = "Gizle";
export const DELETE = "Sil";
export const COPY_LOG = "Günlüğü kopyala";

export const LOADING = "Yükleniyor…";

export const BOARDS_TITLE = "Education Tahtaları";
export const BOARDS_NOT_APPROVAL_DEVICE =
  'Velto OS sınıf tahtalarının Education parolası yalnızca hesabın ana onay cihazında görünür. Bu bilgisayarda görmek için aşağıdaki listeden bu cihazda "Onay Cihazı Yap"a basın.';
export const BOARDS_EMPTY =
  "Henüz Education sürümü açık bir sınıf tahtası yok. Bir tahtada Velto OS ayarlarından Education sürümü açıldığında burada listelenir.";
export const NO_CLASS = "Sınıf girilmedi";
export const institutionPill = (code: string): string => `Kurum ${code || "—"}`;
export const LOCKED = "Kilitli";
export const UNLOCKED = "Açık";
export const LAST_SEEN = " · Son görülme: ";
export const BOARD_PASSWORD = "Education parolası:";
export const NO_PASSWORD = "—";
export const REVEAL = "Göster";
export const COPY = "Kopyala";

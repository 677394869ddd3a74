export const SERVICE_OFF_TEXT = "Bildirim servisi şu anda sunucuda kapalı.";
export const ACTION_FAILED_TEXT = "İşlem tamamlanamadı. Bağlantınızı kontrol edip tekrar deneyin.";
export const BULK_DELETE_FAILED_TEXT = "Bildirimler silinemedi. Tekrar deneyin.";
export const EMPTY_TEXT = "Henüz bildiriminiz yok.";
export const LIVE_TEXT = "Canlı bağlı";
export const CONNECTING_TEXT = "Bağlanıyor…";

// Shown when a failure is not an ApiError (whose own message wins).
export const LIST_FAILED = "Mailler yüklenemedi.";
export const OPEN_FAILED = "Mesaj açılamadı.";
export const FLAG_FAILED = "Güncellenemedi.";
export const MOVE_FAILED = "Taşınamadı.";
export const DELETE_FAILED = "Silinemedi.";
export const EMPTY_FAILED = "Klasör boşaltılamadı.";
export const ATTACHMENT_FAILED = "Ek indirme başlatılamadı.";
export const BLOCKED_LOAD_FAILED = "Engellenenler yüklenemedi.";
export const UNBLOCK_FAILED = "Engel kaldırılamadı.";

export const DELETE_QUESTION = "Bu mesajı kalıcı olarak silmek istiyor musun?";
export const emptyFolderQuestion = (label: string): string => `${label} klasörünü boşaltmak istiyor musun?`;

export const COMPOSE_REQUIRED = "Alıcı, konu ve mesaj gerekli.";
export const COMPOSE_FAILED = "Mail gönderilemedi.";
export const notFoundText = (addresses: readonly string[]): string => `Bulunamayan alıcı(lar): ${addresses.join(", ")}`;

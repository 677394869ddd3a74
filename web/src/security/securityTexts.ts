// Shown when a failure is not an ApiError (whose own message wins).
export const CHANGE_FAILED = "Şifre değiştirilemedi.";
export const DELETE_FAILED = "Hesap silinemedi.";

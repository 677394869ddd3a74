// Shown when a failure is not an ApiError (whose own message wins).
export const LOAD_FAILED = "Cihazlar yüklenemedi.";
export const RENAME_FAILED = "Cihaz adı güncellenemedi.";
export const ROLE_FAILED = "Onay cihazı ayarlanamadı.";
export const REMOVE_FAILED = "Cihaz kaldırılamadı.";

export const removeQuestion = (deviceName: string): string =>
  `"${deviceName}" cihazını kaldırmak istiyor musun? Bu cihazdaki oturum kapatılacak.`;

import { isRecord } from "../lib/serviceText";

// Texts and deployment values of the settings view.

// The support address is the one the back end sends contact messages to: the
// build passes the same setting to both sides (see vite.config.ts).
declare const __VELTO_SUPPORT_ADDRESS__: string;
export const SUPPORT_ADDRESS: string = __VELTO_SUPPORT_ADDRESS__;

export const WEBSITE_URL = "https://velto.example";

/** This build runs on Linux only. */
export const PLATFORM_NAME = "Linux";

export const NOTIFICATIONS_REFUSED = "Bildirim izni verilmedi. Sistem ayarlarından izin verebilirsin.";
export const CONTACT_FAILED = "Mesaj gönderilemedi.";

export const AVATAR_TOO_LARGE_TEXT = "Resim en fazla 2 MB olabilir.";
export const AVATAR_INVALID_TYPE_TEXT = "Yalnızca JPEG, PNG veya WEBP yükleyebilirsiniz.";
export const AVATAR_FAILED_TEXT = "Resim yüklenemedi. Tekrar deneyin.";
export const AVATAR_ACCEPT = "image/jpeg,image/png,image/webp";

/** The service's error code in the upload command's failure text, if it has one. */
function uploadErrorCode(failure: unknown): string | undefined {
  if (typeof failure !== "string") return undefined;
  try {
    const parsed: unknown = JSON.parse(failure);
    const body = isRecord(parsed) ? parsed.body : undefined;
    return isRecord(body) && typeof body.error === "string" ? body.error : undefined;
  } catch {
    return undefined;
  }
}

export function avatarErrorText(failure: unknown): string {
  switch (uploadErrorCode(failure)) {
    case "AVATAR_TOO_LARGE":
      return AVATAR_TOO_LARGE_TEXT;
    case "AVATAR_INVALID_TYPE":
      return AVATAR_INVALID_TYPE_TEXT;
    default:
      return AVATAR_FAILED_TEXT;
  }
}

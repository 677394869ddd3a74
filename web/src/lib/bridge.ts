import { invoke } from "./ipc";
import { isRecord } from "./serviceText";
import type { MailSendRequest, MailSendResult, NetworkProbeResult, SystemStatus } from "./types";

/** A failure of a service-facing command, with a message fit to show to the user. */
export class ApiError extends Error {
  readonly status?: number;
  readonly code?: string;

  constructor(message: string, status?: number, code?: string) {
    super(message);
    this.name = "ApiError";
    if (status !== undefined) this.status = status;
    if (code !== undefined) this.code = code;
  }
}

const UNKNOWN_ERROR = "Bilinmeyen bir hata oluştu.";
const NETWORK_ERROR_MESSAGE = "Velto sunucularına ulaşılamıyor. İnternet bağlantınızı kontrol edin.";

const CODE_MESSAGES: Record<string, string> = {
  INVALID_CREDENTIALS: "E-Velto adresi veya şifre hatalı.",
  ACCOUNT_LOCKED: "Çok fazla başarısız deneme. Lütfen birkaç dakika sonra tekrar deneyin.",
  UNKNOWN_DEVICE: "Bu cihaz daha önce kullanılmamış.",
  USERNAME_TAKEN: "Bu kullanıcı adı zaten alınmış.",
  DEVICE_NOT_FOUND: "Cihaz bulunamadı.",
  MESSAGE_NOT_FOUND: "Mesaj bulunamadı.",
};

/** The Turkish text of a service error code, or undefined for codes without one. */
export function errorCodeMessage(code: string | undefined): string | undefined {
  if (code === undefined) return undefined;
  return Object.prototype.hasOwnProperty.call(CODE_MESSAGES, code) ? CODE_MESSAGES[code] : undefined;
}

/** String(value), or undefined for a parsed object that has no text form ({"toString":1}). */
function textOf(value: unknown): string | undefined {
  try {
    return String(value);
  } catch {
    return undefined;
  }
}

/** Turns any rejection value of the bridge into an ApiError; never throws. */
export function parseInvokeError(raw: unknown): ApiError {
  if (typeof raw !== "string") return new ApiError(UNKNOWN_ERROR);

  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return new ApiError(raw);
  }
  if (!isRecord(parsed)) return new ApiError(raw);

  const status = parsed.status;
  // A parsed value that has text has a number too; one without counts as no status.
  const statusText = textOf(status);
  if (status !== undefined && status !== null && status !== 0 && status !== false && status !== "" && statusText !== undefined) {
    const body = parsed.body;
    const code = isRecord(body) && typeof body.error === "string" ? body.error : undefined;
    const bodyMessage = isRecord(body) && body.message !== undefined && body.message !== null ? textOf(body.message) : undefined;
    const message = bodyMessage ?? errorCodeMessage(code) ?? `Sunucu hatası (${statusText}).`;
    return new ApiError(message, Number(status), code);
  }

  if (parsed.error === "NETWORK_ERROR") {
    return new ApiError(NETWORK_ERROR_MESSAGE, undefined, "NETWORK_ERROR");
  }

  const { error, message } = parsed;
  if (typeof error === "string" && error !== "" && typeof message === "string" && message !== "") {
    return new ApiError(message, undefined, error);
  }

  return new ApiError(raw);
}

async function parsed<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return await invoke<T>(command, args);
  } catch (err) {
    throw parseInvokeError(err);
  }
}

async function settled(command: string, args: Record<string, unknown> = {}): Promise<void> {
  await invoke(command, args);
}

export function apiGet<T = unknown>(path: string): Promise<T> {
  return parsed<T>("api_get", { path });
}

export function apiPost<T = unknown>(path: string, body?: unknown): Promise<T> {
  return parsed<T>("api_post", { path, body: body ?? null });
}

export function apiPatch<T = unknown>(path: string, body?: unknown): Promise<T> {
  return parsed<T>("api_patch", { path, body: body ?? null });
}

export function apiDelete<T = unknown>(path: string, body?: unknown): Promise<T> {
  return parsed<T>("api_delete", { path, body: body ?? null });
}

export function hasSession(): Promise<boolean> {
  return invoke<boolean>("has_session");
}

export function setRememberMe(enabled: boolean): Promise<void> {
  return settled("set_remember_me", { enabled });
}

export function openRibbonWindow(): Promise<void> {
  return settled("open_ribbon_window");
}

export function closeRibbonWindow(): Promise<void> {
  return settled("close_ribbon_window");
}

/** Restarts the process; the promise never resolves on success. */
export function restartApp(): Promise<never> {
  return invoke("restart_app").then(() => new Promise<never>(() => {}));
}

export async function contactSupport(subject: string, body: string): Promise<void> {
  await parsed("contact_support", { subject, body });
}

export function systemStatus(): Promise<SystemStatus> {
  return invoke<SystemStatus>("system_status");
}

export function mailSend(request: MailSendRequest): Promise<MailSendResult> {
  const { toEveltoAddresses, subject, body, attachmentPaths } = request;
  return parsed<MailSendResult>("mail_send", { toEveltoAddresses, subject, body, attachmentPaths });
}

export function networkProbe(): Promise<NetworkProbeResult> {
  return invoke<NetworkProbeResult>("network_probe");
}

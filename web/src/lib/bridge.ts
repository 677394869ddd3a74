import { invoke, listen, type UnlistenFn } from "./ipc";
import { isRecord } from "./serviceText";
import type { DownloadInfo, MailSendRequest, MailSendResult, NetworkProbeResult, SystemStatus } from "./types";

// The page's one way to the back end: every command with its argument and reply
// types, and the wrappers the screens call. Nothing outside this folder talks
// to the raw bridge (ipc.ts).

export type { UnlistenFn };

/** A JSON value the back end passes on or answers as it came (a service body). */
type Json = unknown;
type NoArgs = Record<string, never>;
interface BodyArgs {
  path: string;
  body: Json;
}

/** Each command's arguments and the reply it resolves with. */
export interface Commands {
  api_get: { args: { path: string }; reply: Json };
  api_post: { args: BodyArgs; reply: Json };
  api_patch: { args: BodyArgs; reply: Json };
  api_delete: { args: BodyArgs; reply: Json };
  has_session: { args: NoArgs; reply: boolean };
  set_remember_me: { args: { enabled: boolean }; reply: null };
  notify_request: { args: { method: NotifyMethod; path: string; token: string; body: Json }; reply: Json };
  download_start: { args: { urlPath: string; savePath: string; filename: string }; reply: DownloadInfo };
  download_pause: { args: { id: string }; reply: DownloadInfo };
  download_resume: { args: { id: string }; reply: DownloadInfo };
  download_cancel: { args: { id: string }; reply: null };
  download_dismiss: { args: { id: string }; reply: null };
  download_list: { args: NoArgs; reply: DownloadInfo[] };
  mail_send: { args: MailSendRequest; reply: MailSendResult };
  contact_support: { args: { subject: string; body: string }; reply: Json };
  avatar_upload: { args: { bytes: number[] }; reply: Json };
  avatar_fetch: { args: { path: string }; reply: string };
  network_probe: { args: NoArgs; reply: NetworkProbeResult };
  system_status: { args: NoArgs; reply: SystemStatus };
  open_ribbon_window: { args: NoArgs; reply: null };
  close_ribbon_window: { args: NoArgs; reply: null };
  /** Answers only when the restart failed (with the reason, as a failure). */
  restart_app: { args: NoArgs; reply: never };
}

export type CommandName = keyof Commands;

export type NotifyMethod = "GET" | "POST" | "PUT";

/**
 * Calls one command with its typed arguments; `R` narrows a service reply whose
 * shape the caller knows from the path. Rejects with the failure as it came.
 */
function call<K extends CommandName, R = Commands[K]["reply"]>(command: K, args: Commands[K]["args"]): Promise<R> {
  return invoke<R>(command, args as Record<string, unknown>);
}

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
  if (
    status !== undefined &&
    status !== null &&
    status !== 0 &&
    status !== false &&
    status !== "" &&
    statusText !== undefined
  ) {
    const body = parsed.body;
    const code = isRecord(body) && typeof body.error === "string" ? body.error : undefined;
    const bodyMessage =
      isRecord(body) && body.message !== undefined && body.message !== null ? textOf(body.message) : undefined;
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

async function parsed<K extends CommandName, R = Commands[K]["reply"]>(
  command: K,
  args: Commands[K]["args"],
): Promise<R> {
  try {
    return await call<K, R>(command, args);
  } catch (err) {
    throw parseInvokeError(err);
  }
}

async function settled<K extends CommandName>(command: K, args: Commands[K]["args"]): Promise<void> {
  await call(command, args);
}

export function apiGet<T = unknown>(path: string): Promise<T> {
  return parsed<"api_get", T>("api_get", { path });
}

export function apiPost<T = unknown>(path: string, body?: unknown): Promise<T> {
  return parsed<"api_post", T>("api_post", { path, body: body ?? null });
}

export function apiPatch<T = unknown>(path: string, body?: unknown): Promise<T> {
  return parsed<"api_patch", T>("api_patch", { path, body: body ?? null });
}

export function apiDelete<T = unknown>(path: string, body?: unknown): Promise<T> {
  return parsed<"api_delete", T>("api_delete", { path, body: body ?? null });
}

export function hasSession(): Promise<boolean> {
  return call("has_session", {});
}

export function setRememberMe(enabled: boolean): Promise<void> {
  return settled("set_remember_me", { enabled });
}

/**
 * One request to the notification service through the back end; the failure
 * comes back as it came, for the caller keeps only its HTTP status.
 */
export function notifyServiceRequest<T = unknown>(
  method: NotifyMethod,
  path: string,
  token: string,
  body?: unknown,
): Promise<T> {
  return call<"notify_request", T>("notify_request", { method, path, token, body: body ?? null });
}

// The download commands never speak for the service: their failures stay the
// plain texts the back end gives (such as "NOT_FOUND"), not ApiErrors.

export const DOWNLOAD_PROGRESS_EVENT = "download://progress";

export function downloadStart(urlPath: string, savePath: string, filename: string): Promise<DownloadInfo> {
  return call("download_start", { urlPath, savePath, filename });
}

export function downloadPause(id: string): Promise<DownloadInfo> {
  return call("download_pause", { id });
}

export function downloadResume(id: string): Promise<DownloadInfo> {
  return call("download_resume", { id });
}

export function downloadCancel(id: string): Promise<void> {
  return settled("download_cancel", { id });
}

export function downloadDismiss(id: string): Promise<void> {
  return settled("download_dismiss", { id });
}

export function downloadList(): Promise<DownloadInfo[]> {
  return call("download_list", {});
}

/** Calls `callback` with every record the back end sends; resolves with the function that stops. */
export function onDownloadProgress(callback: (record: DownloadInfo) => void): Promise<UnlistenFn> {
  return listen<DownloadInfo>(DOWNLOAD_PROGRESS_EVENT, callback);
}

export function openRibbonWindow(): Promise<void> {
  return settled("open_ribbon_window", {});
}

export function closeRibbonWindow(): Promise<void> {
  return settled("close_ribbon_window", {});
}

/** Restarts the process; the promise never resolves on success. */
export function restartApp(): Promise<never> {
  return call("restart_app", {}).then(() => new Promise<never>(() => {}));
}

export async function contactSupport(subject: string, body: string): Promise<void> {
  await parsed("contact_support", { subject, body });
}

export function systemStatus(): Promise<SystemStatus> {
  return call("system_status", {});
}

export function mailSend(request: MailSendRequest): Promise<MailSendResult> {
  const { toEveltoAddresses, subject, body, attachmentPaths } = request;
  return parsed("mail_send", { toEveltoAddresses, subject, body, attachmentPaths });
}

export function networkProbe(): Promise<NetworkProbeResult> {
  return call("network_probe", {});
}

/**
 * Sends the picture's bytes; the failure comes back as it came, for its text
 * carries the service's error code that the card reads.
 */
export async function avatarUpload(bytes: number[]): Promise<void> {
  await call("avatar_upload", { bytes });
}

/** The picture at `path` as a data URL; fails with the back end's text as it came. */
export function avatarFetch(path: string): Promise<string> {
  return call("avatar_fetch", { path });
}

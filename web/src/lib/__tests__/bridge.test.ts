import { beforeEach, describe, expect, it } from "vitest";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";
import {
  ApiError,
  apiDelete,
  apiGet,
  apiPost,
  mailSend,
  openRibbonWindow,
  parseInvokeError,
  setRememberMe,
} from "../bridge";

const http = (status: unknown, body: unknown) => JSON.stringify({ body, status });
const coded = (error: string, message?: string) =>
  JSON.stringify(message === undefined ? { error } : { error, message });

describe("parseInvokeError", () => {
  const NETWORK_TEXT = "Velto sunucularına ulaşılamıyor. İnternet bağlantınızı kontrol edin.";
  const RATE_TEXT = "Çok sık gönderim. Lütfen 42 saniye sonra tekrar dene.";
  const undecodable = "invalid args `path` for command `api_get`: missing field `path`";

  it.each<[string, unknown, string, number | undefined, string | undefined]>([
    ["an Error object", new Error("boom"), "Bilinmeyen bir hata oluştu.", undefined, undefined],
    ["nothing at all", undefined, "Bilinmeyen bir hata oluştu.", undefined, undefined],
    ["an object that is not text", { error: "NETWORK_ERROR" }, "Bilinmeyen bir hata oluştu.", undefined, undefined],
    ["502 with a null body", http(502, null), "Sunucu hatası (502).", 502, undefined],
    [
      "404 with only a known code",
      http(404, { error: "DEVICE_NOT_FOUND" }),
      "Cihaz bulunamadı.",
      404,
      "DEVICE_NOT_FOUND",
    ],
    [
      "404 whose body carries a message",
      http(404, { error: "DEVICE_NOT_FOUND", message: "Yok." }),
      "Yok.",
      404,
      "DEVICE_NOT_FOUND",
    ],
    [
      "an empty body message wins over the table",
      http(404, { error: "DEVICE_NOT_FOUND", message: "" }),
      "",
      404,
      "DEVICE_NOT_FOUND",
    ],
    [
      "401 invalid credentials",
      http(401, { error: "INVALID_CREDENTIALS" }),
      "E-Velto adresi veya şifre hatalı.",
      401,
      "INVALID_CREDENTIALS",
    ],
    [
      "a code without a table entry",
      http(409, { error: "SOMETHING_ELSE" }),
      "Sunucu hatası (409).",
      409,
      "SOMETHING_ELSE",
    ],
    ["a body that is a JSON string", http(500, "Internal Server Error"), "Sunucu hatası (500).", 500, undefined],
    [
      "a status object with NETWORK_ERROR in its body",
      http(503, { error: "NETWORK_ERROR" }),
      "Sunucu hatası (503).",
      503,
      "NETWORK_ERROR",
    ],
    [
      "the NETWORK_ERROR object",
      coded("NETWORK_ERROR", "error sending request: connection refused"),
      NETWORK_TEXT,
      undefined,
      "NETWORK_ERROR",
    ],
    ["the RATE_LIMITED object", coded("RATE_LIMITED", RATE_TEXT), RATE_TEXT, undefined, "RATE_LIMITED"],
    [
      "FILE_READ_FAILED",
      coded("FILE_READ_FAILED", "Dosya okunamadı: a.pdf"),
      "Dosya okunamadı: a.pdf",
      undefined,
      "FILE_READ_FAILED",
    ],
    ["an error without a message", coded("INVALID_PATH"), coded("INVALID_PATH"), undefined, undefined],
    ["a status of zero is no status", JSON.stringify({ status: 0, error: "X", message: "m" }), "m", undefined, "X"],
    ["a plain failure text", undecodable, undecodable, undefined, undefined],
    ["NO_MONITOR", "NO_MONITOR", "NO_MONITOR", undefined, undefined],
    ["the JSON text null", "null", "null", undefined, undefined],
    ["a JSON number", "42", "42", undefined, undefined],
  ])("%s", (_name, raw, message, status, code) => {
    const err = parseInvokeError(raw);
    expect(err).toBeInstanceOf(ApiError);
    expect(err).toBeInstanceOf(Error);
    expect(err.message).toBe(message);
    expect(err.status).toBe(status);
    expect(err.code).toBe(code);
  });
});

describe("command wrappers", () => {
  let ipc: FakeIpc;
  beforeEach(() => {
    ipc = installFakeIpc();
  });

  it("sends body null when none is given and passes replies through", async () => {
    ipc.handle("api_delete", null);
    ipc.handle("api_post", (args: Record<string, unknown>) => ({ echoed: args.body }));
    await expect(apiDelete("/devices/1")).resolves.toBeNull();
    await expect(apiPost("/x", { a: 1 })).resolves.toEqual({ echoed: { a: 1 } });
    expect(ipc.calls("api_delete")).toEqual([{ path: "/devices/1", body: null }]);
  });

  it("raises parsed failures from service commands and bare texts from the others", async () => {
    ipc.fail("api_get", "invalid args `path` for command `api_get`");
    ipc.fail("open_ribbon_window", "NO_MONITOR");
    ipc.fail("set_remember_me", "no state");
    const apiFailure = await apiGet("/auth/me").catch((e: unknown) => e);
    expect(apiFailure).toBeInstanceOf(ApiError);
    expect((apiFailure as ApiError).message).toBe("invalid args `path` for command `api_get`");
    await expect(openRibbonWindow()).rejects.toBe("NO_MONITOR");
    await expect(setRememberMe(true)).rejects.toBe("no state");
  });

  it("copies exactly the four members of a mail request", async () => {
    ipc.handle("mail_send", { notFound: [], messageIds: ["m1"] });
    const request = { toEveltoAddresses: ["a@velto"], subject: "S", body: "B", attachmentPaths: [], draftId: "d" };
    await expect(mailSend(request)).resolves.toEqual({ notFound: [], messageIds: ["m1"] });
    expect(ipc.calls("mail_send")).toEqual([
      { toEveltoAddresses: ["a@velto"], subject: "S", body: "B", attachmentPaths: [] },
    ]);
  });
});

import type { FastifyInstance, FastifyRequest } from "fastify";
import { requestCookie, SESSION_COOKIE } from "../http/cookies.js";
import { bodySchema } from "../http/body.js";
import { sendJson } from "../http/json.js";
import type { RoutePlugin } from "../service-context.js";
import type { Store } from "../store/store.js";
import { AccountBody, accountBody, HostileAnswerBody, invalid } from "./test-admin-bodies.js";

/**
 * Hostile answers for end-to-end tests (mounted with --test-admin only).
 * POST /__test/hostile {address} switches the account to hostile mode; from
 * then on every JSON answer to a GET of its session (under /api/) or of its
 * notification tokens (under /notify/v1/) is rewritten before it leaves:
 * texts turn into markup and script, right-to-left and zero-width characters
 * and 100,000-character strings; ids and texts of every other list item into
 * values of the wrong type; a list of records ends in items no row can stand
 * on (a list, a flag, records without an id); objects gain a deeply nested member. The mail
 * unread count comes back nested deeper than the app accepts. The shapes stay
 * those of the real answers, so every screen meets them where it reads.
 * DELETE /__test/hostile {address} and POST /__test/reset end it.
 *
 * POST /__test/hostile/answer {address, method, path, answer} sets one answer
 * of the account outright, for a shape no real record takes: from then on a
 * successful JSON reply to that request (path as the app names it, without
 * /api and without the query) is `answer` as it is, whatever the mode. The
 * same two ways end it.
 */

/** The global that any of the scripts below would set if it ran. */
export const HOSTILE_MARKER = "__pwned";

const IMG = `<img src=x onerror="window.${HOSTILE_MARKER}='img'">`;
const SCRIPT = `<script>window.${HOSTILE_MARKER}='script'</script>`;
const LINK = `<a href="javascript:window.${HOSTILE_MARKER}='link'">bağlantı</a>`;
const RTL = "\u202Eexe.tset\u202C שלום مرحبا";
const ZERO_WIDTH = "sıfır\u200B\u200C\u200D\u2060\uFEFFgenişlik";
export const JS_URL = `javascript:window.${HOSTILE_MARKER}='url'`;

/** Length of the long texts. */
export const LONG_TEXT = 100_000;
/** Depth of the `nested` member: inside the app's limit (128) with room for the answer around it. */
export const NESTED_DEPTH = 100;
/** Depth of the answer that is too deep for the app (it then sees the text). */
export const TOO_DEEP = 100_000;
export const TOO_DEEP_PATH = "/api/mail/inbox/unread-count";

/** Appended to every list of records: items that are no record, or a record without an id. */
export const PHANTOM_ITEMS: readonly unknown[] = [[], true, { id: null }, {}];

/** Values of the wrong type, taken in turn where a text or an id belongs. */
const ODD_VALUES: readonly unknown[] = [123456789, { html: IMG }, null, [IMG], true, -0.5];

const isIdKey = (key: string) => /(^id$|Id$|_id$|^next_cursor$)/.test(key);
const isUrlKey = (key: string) => /(url|href|link|website)$/i.test(key);

export function hostileText(key: string, long = false): string {
  if (isUrlKey(key)) return JS_URL;
  const text = `${IMG}${key}${SCRIPT} ${LINK} ${RTL} ${ZERO_WIDTH}`;
  return long ? text + "ş".repeat(LONG_TEXT - text.length) : text;
}

export function nestedValue(depth: number): unknown {
  let value: unknown = IMG;
  for (let i = 0; i < depth; i++) value = i % 2 === 0 ? [value] : { deeper: value };
  return value;
}

type Variant = "text" | "long" | "odd";

/** Even list items get texts (every fourth one long ones), odd ones values of the wrong type. */
const variantOf = (index: number): Variant => (index % 2 === 1 ? "odd" : index % 4 === 2 ? "long" : "text");

export function hostileValue(value: unknown, key = "", variant: Variant = "text", counter = { n: 0 }): unknown {
  if (Array.isArray(value)) {
    const items = value.map((item, i) => hostileValue(item, key, variantOf(i), counter));
    const ofRecords = value.some((item) => item !== null && typeof item === "object" && !Array.isArray(item));
    return ofRecords ? [...items, ...structuredClone(PHANTOM_ITEMS)] : items;
  }
  if (value !== null && typeof value === "object") {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) out[k] = hostileValue(v, k, variant, counter);
    return out;
  }
  if (variant === "odd" && (typeof value === "string" || typeof value === "number")) {
    return ODD_VALUES[counter.n++ % ODD_VALUES.length];
  }
  if (typeof value === "string") return hostileText(key, variant === "long");
  if (typeof value === "number" && isIdKey(key)) return hostileText(key);
  return value;
}

/** A whole answer: its values made hostile, and an object also carries a deeply nested member. */
export function hostileAnswer(document: unknown): unknown {
  const value = hostileValue(document);
  if (value !== null && typeof value === "object" && !Array.isArray(value)) {
    return { ...value, nested: nestedValue(NESTED_DEPTH) };
  }
  return value;
}

export function tooDeepText(): string {
  return "[".repeat(TOO_DEEP) + "]".repeat(TOO_DEEP);
}

/** The account a request speaks for: by its session cookie or its notification token. */
function requestAccount(request: FastifyRequest, store: Store): string | undefined {
  const path = request.url.split("?")[0];
  if (path.startsWith("/api/"))
    return store.auth.session(requestCookie(request, SESSION_COOKIE))?.account.eveltoAddress;
  if (path.startsWith("/notify/v1/")) {
    const bearer = /^Bearer (\S+)$/.exec(request.headers.authorization ?? "");
    const check = store.notify.checkToken(bearer?.[1]);
    return check.kind === "valid" ? check.token.accountAddress : undefined;
  }
  return undefined;
}

const answerKey = (address: string, method: string, apiPath: string) => `${address} ${method.toUpperCase()} ${apiPath}`;

/** The accounts in hostile mode and the answers set outright. */
class HostileState {
  readonly accounts = new Set<string>();
  /** answerKey → the JSON text sent instead. */
  readonly answers = new Map<string, string>();

  endAnswers(address: string): void {
    for (const key of [...this.answers.keys()]) if (key.startsWith(`${address} `)) this.answers.delete(key);
  }

  clear(): void {
    this.accounts.clear();
    this.answers.clear();
  }
}

declare module "fastify" {
  interface FastifyInstance {
    hostile: HostileState;
  }
}

/** The control's routes, under /__test/hostile. */
export const testAdminHostileRoutes: RoutePlugin = async (app) => {
  const { store } = app;
  const { accounts: hostile, answers } = app.hostile;
  const addressOf = (request: FastifyRequest) => accountBody(store, request, AccountBody).account.eveltoAddress;

  app.post("/hostile", bodySchema(AccountBody), (request, reply) => {
    hostile.add(addressOf(request));
    sendJson(reply, 200, { hostile: [...hostile] });
  });

  app.delete("/hostile", bodySchema(AccountBody), (request, reply) => {
    const address = addressOf(request);
    hostile.delete(address);
    app.hostile.endAnswers(address);
    sendJson(reply, 200, { hostile: [...hostile] });
  });

  app.post("/hostile/answer", bodySchema(HostileAnswerBody), (request, reply) => {
    const incomplete = invalid("method, path ve answer gerekli.");
    const { body, account } = accountBody(store, request, HostileAnswerBody, [
      ["method", incomplete],
      ["path", incomplete],
      ["answer", incomplete],
    ]);
    answers.set(answerKey(account.eveltoAddress, body.method, body.path), JSON.stringify(body.answer));
    sendJson(reply, 200, { answers: answers.size });
  });
};

/**
 * Rewrites the answers of every route, so it hooks the root instance (not a
 * plugin of its own, whose hooks would reach only its own routes).
 */
export function installHostileAnswers(app: FastifyInstance): void {
  const { store } = app;
  const state = new HostileState();
  const { accounts: hostile, answers } = state;
  app.decorate("hostile", state);
  store.events.on("reset", () => state.clear());

  app.addHook("onSend", async (request, reply, payload) => {
    if ((hostile.size === 0 && answers.size === 0) || reply.statusCode !== 200) return payload;
    if (typeof payload !== "string" || !String(reply.getHeader("content-type") ?? "").startsWith("application/json"))
      return payload;
    if (request.url.startsWith("/api/__test/")) return payload;
    const address = requestAccount(request, store);
    if (address === undefined) return payload;
    const path = request.url.split("?")[0];
    if (path.startsWith("/api/")) {
      const answer = answers.get(answerKey(address, request.method, path.slice("/api".length)));
      if (answer !== undefined) return answer;
    }
    if (request.method !== "GET") return payload;
    if (!hostile.has(address)) return payload;
    if (path === TOO_DEEP_PATH) return tooDeepText();
    return JSON.stringify(hostileAnswer(JSON.parse(payload) as unknown));
  });
}

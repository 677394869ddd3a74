import { describe, expect, it } from "vitest";
import { ApiError, parseInvokeError } from "../bridge";

// A small seeded fuzz loop over the bridge's rejection values: random JSON
// built from the keys the parser looks at, and byte-level mutations of real
// rejection texts. The seed is fixed, so a failure repeats.
function prng(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const KEYS = ["status", "body", "error", "message", "toString", "valueOf", "__proto__", "constructor", "x"];
const TEXTS = [
  "",
  "NETWORK_ERROR",
  "DEVICE_NOT_FOUND",
  "RATE_LIMITED",
  "hasOwnProperty",
  "__proto__",
  "0",
  "Sunucu",
  "\u0000",
  "\ud800",
];

function randomValue(next: () => number, depth: number): unknown {
  const pick = Math.floor(next() * (depth > 3 ? 6 : 8));
  switch (pick) {
    case 0:
      return null;
    case 1:
      return next() < 0.5;
    case 2:
      return [0, -1, 1, 404, 1e308, -0.5, Number.MAX_SAFE_INTEGER][Math.floor(next() * 7)];
    case 3:
    case 4:
      return TEXTS[Math.floor(next() * TEXTS.length)];
    case 5:
      return String.fromCharCode(...Array.from({ length: Math.floor(next() * 6) }, () => Math.floor(next() * 0x10000)));
    case 6:
      return Array.from({ length: Math.floor(next() * 3) }, () => randomValue(next, depth + 1));
    default: {
      const entries: string[] = [];
      const count = Math.floor(next() * 4);
      for (let i = 0; i < count; i++) {
        const key = KEYS[Math.floor(next() * KEYS.length)];
        entries.push(`${JSON.stringify(key)}:${JSON.stringify(randomValue(next, depth + 1)) ?? "null"}`);
      }
      return JSON.parse(`{${entries.join(",")}}`);
    }
  }
}

const SEEDS = [
  JSON.stringify({ status: 404, body: { error: "DEVICE_NOT_FOUND", message: "Yok." } }),
  JSON.stringify({ error: "NETWORK_ERROR", message: "connection refused" }),
  JSON.stringify({ error: "RATE_LIMITED", message: "Çok sık gönderim." }),
  JSON.stringify({ status: 500, body: "Internal Server Error" }),
  "invalid args `path` for command `api_get`: missing field `path`",
];

function mutate(next: () => number, text: string): string {
  const chars = [...text];
  const edits = 1 + Math.floor(next() * 4);
  for (let i = 0; i < edits; i++) {
    const at = Math.floor(next() * (chars.length + 1));
    const piece = ['{"toString":1}', '{"valueOf":{}}', "}", "{", '"', ",", ":", "null", "[]", "\\u0000"][
      Math.floor(next() * 10)
    ];
    if (next() < 0.5) chars.splice(at, 1);
    else chars.splice(at, 0, piece);
  }
  return chars.join("");
}

// What is wrong with the answer to `raw`, or undefined when it is an ApiError
// with a text message (and, where set, a numeric status and a text code).
function problem(raw: unknown): string | undefined {
  let result: unknown;
  try {
    result = parseInvokeError(raw);
  } catch (err) {
    return `threw ${String(err)}`;
  }
  if (!(result instanceof ApiError)) return "not an ApiError";
  if (typeof result.message !== "string") return "message is not text";
  if (result.status !== undefined && typeof result.status !== "number") return "status is not a number";
  if (result.code !== undefined && typeof result.code !== "string") return "code is not text";
  return undefined;
}

// The first few failing inputs with what went wrong; empty when all pass.
function failures(inputs: Iterable<unknown>): string[] {
  const found: string[] = [];
  for (const raw of inputs) {
    const wrong = problem(raw);
    if (wrong !== undefined && found.length < 5)
      found.push(`${typeof raw === "string" ? raw : JSON.stringify(raw)}: ${wrong}`);
  }
  return found;
}

function* randomInputs(seed: number, count: number): Generator<unknown> {
  const next = prng(seed);
  for (let i = 0; i < count; i++) {
    const value = randomValue(next, 0);
    yield JSON.stringify(value);
    yield value;
  }
}

function* mutatedInputs(seed: number, count: number): Generator<string> {
  const next = prng(seed);
  for (let i = 0; i < count; i++) yield mutate(next, SEEDS[i % SEEDS.length]);
}

describe("parseInvokeError under fuzzed rejections", () => {
  it("answers objects whose status or message cannot become text", () => {
    expect(
      failures([
        '{"status":{"toString":1}}',
        '{"status":{"valueOf":{},"toString":[]}}',
        '{"status":404,"body":{"message":{"toString":1}}}',
        '{"status":[{"toString":1}]}',
      ]),
    ).toEqual([]);
  });

  it("always returns an ApiError with a text message for random JSON", () => {
    expect(failures(randomInputs(0x5eed, 3000))).toEqual([]);
  });

  it("always returns an ApiError with a text message for mutated rejection texts", () => {
    expect(failures(mutatedInputs(0xfa11, 3000))).toEqual([]);
  });
});

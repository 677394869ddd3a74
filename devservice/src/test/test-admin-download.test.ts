import assert from "node:assert/strict";
import { get, type IncomingHttpHeaders } from "node:http";
import { after, before, describe, it } from "node:test";
import { PATTERN_PERIOD, patternByte } from "../routes/test-admin-download.js";
import type { RunningServer } from "../server.js";
import { AppClient, withServer } from "../test-support/client.js";
import { signIn } from "../test-support/notify.js";

let server: RunningServer;
let cookie: string;
before(async () => {
  server = await withServer();
  const app = await signIn(server.origin);
  cookie = [...app.cookies].map(([k, v]) => `${k}=${v}`).join("; ");
});
after(() => server.close());

interface Received {
  status: number;
  headers: IncomingHttpHeaders;
  body: Buffer;
  /** When each piece arrived, in ms after the request was sent, and the bytes received by then. */
  arrivals: number[];
  totals: number[];
  /** "end": complete; "error": the connection failed (with `error`); "quiet": nothing arrived for `quietMs`. */
  outcome: "end" | "error" | "quiet";
  error?: string;
}

/** A pause this long ends a read that expects more: only a hang takes it, also on a busy machine. */
const HANG_MS = 30_000;

/**
 * One GET with the session cookie, read to its end, its failure or a quiet spell: `quietMs` without a byte once
 * `quietAfter` bytes have come (a machine slow to send them is not taken for a stall).
 */
function fetchRaw(path: string, { quietMs = HANG_MS, quietAfter = 0, withCookie = true } = {}): Promise<Received> {
  return new Promise((resolve, reject) => {
    const sent = Date.now();
    const request = get(server.origin + path, { headers: withCookie ? { cookie } : {} }, (res) => {
      const pieces: Buffer[] = [];
      const arrivals: number[] = [];
      const totals: number[] = [];
      let total = 0;
      let quiet: NodeJS.Timeout;
      const done = (outcome: Received["outcome"], error?: string) => {
        clearTimeout(quiet);
        resolve({
          status: res.statusCode!,
          headers: res.headers,
          body: Buffer.concat(pieces),
          arrivals,
          totals,
          outcome,
          error,
        });
      };
      const armQuiet = () => {
        clearTimeout(quiet);
        quiet = setTimeout(
          () => {
            done("quiet");
            request.destroy();
          },
          total >= quietAfter ? quietMs : HANG_MS,
        );
      };
      armQuiet();
      res.on("data", (piece: Buffer) => {
        pieces.push(piece);
        total += piece.length;
        arrivals.push(Date.now() - sent);
        totals.push(total);
        armQuiet();
      });
      res.on("end", () => done("end"));
      res.on("error", (err: NodeJS.ErrnoException) => done("error", err.code ?? err.message));
    });
    request.on("error", reject);
  });
}

function expectPattern(body: Buffer, length: number): void {
  assert.equal(body.length, length);
  for (let i = 0; i < length; i++) {
    if (body[i] !== patternByte(i)) assert.fail(`byte ${i} is ${body[i]}, expected ${patternByte(i)}`);
  }
}

describe("generated downloads under /api/__test/download", () => {
  it("the pattern shows a piece moved by anything but whole periods", () => {
    const shifts = [1, 4096, 8192, 16384, 65536, PATTERN_PERIOD - 1, PATTERN_PERIOD + 1];
    for (const shift of shifts) {
      let same = 0;
      for (let i = 0; i < 1024; i++) if (patternByte(i) === patternByte(i + shift)) same++;
      assert.ok(same < 64, `shift ${shift}: ${same} of 1024 bytes equal`);
    }
    assert.equal(patternByte(3 * PATTERN_PERIOD + 5), patternByte(5));
  });

  it("sends the whole body, with or without Content-Length", async () => {
    const bytes = 3 * PATTERN_PERIOD + 4321;
    const cases = [
      { query: `bytes=${bytes}`, length: String(bytes), encoding: undefined, size: bytes },
      { query: `bytes=${bytes}&length=none`, length: undefined, encoding: "chunked", size: bytes },
      { query: "bytes=0", length: "0", encoding: undefined, size: 0 },
      { query: "bytes=0&length=none", length: undefined, encoding: "chunked", size: 0 },
    ];
    for (const { query, length, encoding, size } of cases) {
      const got = await fetchRaw(`/api/__test/download?${query}`);
      assert.deepEqual(
        [
          got.status,
          got.outcome,
          got.headers["content-length"],
          got.headers["transfer-encoding"],
          got.headers["content-type"],
        ],
        [200, "end", length, encoding, "application/octet-stream"],
        query,
      );
      expectPattern(got.body, size);
    }
  });

  it("paces a body: one piece per interval", async () => {
    const got = await fetchRaw("/api/__test/download?bytes=2500&chunk=1000&every=150");
    assert.equal(got.outcome, "end");
    expectPattern(got.body, 2500);
    // Whole pieces only (a client slow to read may take two at once), and never ahead of the pace: piece k leaves
    // k intervals after the service got the request, at the earliest. Timers may fire a little early, never much.
    const log = `totals ${got.totals} at ${got.arrivals} ms`;
    assert.ok(
      got.totals.every((total) => total === 1000 || total === 2000 || total === 2500),
      log,
    );
    got.totals.forEach((total, i) => assert.ok(total <= 1000 * (Math.floor(got.arrivals[i] / 140) + 1), log));
  });

  it("stalls after the bytes it is told, with the connection open", async () => {
    for (const [query, length] of [
      ["bytes=100000&stall=70000", "100000"],
      ["bytes=100000&stall=0&length=none", undefined],
    ] as const) {
      const got = await fetchRaw(`/api/__test/download?${query}`, {
        quietMs: 400,
        quietAfter: Number(query.match(/stall=(\d+)/)![1]),
      });
      assert.deepEqual([got.status, got.outcome, got.headers["content-length"]], [200, "quiet", length], query);
      expectPattern(got.body, Number(query.match(/stall=(\d+)/)![1]));
    }
  });

  it("resets the connection after the bytes it is told", async () => {
    for (const query of [
      "bytes=300000&reset=200000",
      "bytes=300000&reset=1&length=none",
      "bytes=10&reset=10&length=none",
    ]) {
      const got = await fetchRaw(`/api/__test/download?${query}`);
      assert.deepEqual([got.status, got.outcome, got.error], [200, "error", "ECONNRESET"], query);
      expectPattern(got.body, Number(query.match(/reset=(\d+)/)![1]));
    }
  });

  it("answers an error status with the service's error body", async () => {
    const client = new AppClient(server.origin);
    client.cookies.set("velto_session", cookie.match(/velto_session=([^;]+)/)![1]);
    for (const [status, error] of [
      [404, "NOT_FOUND"],
      [500, "INTERNAL_SERVER_ERROR"],
      [503, "SERVICE_UNAVAILABLE"],
      [599, "UNKNOWN_STATUS"],
    ] as const) {
      const res = await client.get(`/api/__test/download?bytes=10&status=${status}`);
      assert.deepEqual([res.status, res.body], [status, { error }]);
    }
  });

  it("needs a session, like every API path", async () => {
    const got = await fetchRaw("/api/__test/download?bytes=10", { withCookie: false });
    assert.deepEqual([got.status, JSON.parse(got.body.toString())], [401, { error: "UNAUTHORIZED" }]);
  });

  it("refuses queries it cannot follow", async () => {
    for (const query of [
      "",
      "bytes=-1",
      "bytes=1.5",
      "bytes=abc",
      `bytes=${2 ** 40 + 1}`,
      "bytes=10&length=yes",
      "bytes=10&chunk=5",
      "bytes=10&every=5",
      "bytes=10&chunk=0&every=5",
      "bytes=10&chunk=65537&every=5",
      "bytes=10&stall=11",
      "bytes=10&reset=0",
      "bytes=10&reset=11",
      "bytes=10&stall=2&reset=3",
      "bytes=10&status=200",
      "bytes=10&status=600",
    ]) {
      const got = await fetchRaw(`/api/__test/download?${query}`);
      assert.equal(got.status, 400, query);
      assert.equal(JSON.parse(got.body.toString()).error, "INVALID_REQUEST", query);
    }
  });

  it("is not served unless the service was started with the test control", async () => {
    const plain = await withServer({ testAdmin: false });
    try {
      const app = await signIn(plain.origin);
      assert.equal((await app.get("/api/__test/download?bytes=10")).status, 404);
    } finally {
      await plain.close();
    }
  });
});

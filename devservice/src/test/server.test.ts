import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { fileURLToPath } from "node:url";
import { createInterface } from "node:readline";
import { describe, it } from "node:test";
import { parseCommandLine } from "../main.js";
import { startServer } from "../server.js";
import { AppClient, request, withService } from "../test-support/client.js";

const MAIN = fileURLToPath(new URL("../main.js", import.meta.url));

describe("service basics", () => {
  it("health, unknown paths, wrong methods and bad JSON answer with error objects", async () => {
    const server = await withService({ testAdmin: false });
    try {
      const app = new AppClient(server.app);
      assert.deepEqual(await app.get("/api/health"), { status: 200, body: { status: "ok" }, setCookies: [] });
      // Bodies are read as JSON whatever their content type (fetch labels a text body text/plain).
      const cases: [string, string, unknown, number, string, string?][] = [
        ["GET", "/api/nothing-here", undefined, 404, "NOT_FOUND"],
        ["GET", "/api/auth/me/", undefined, 404, "NOT_FOUND"],
        ["GET", "/api/auth/login/approval/%E0%A4%A", undefined, 404, "NOT_FOUND"],
        ["GET", "/api/auth/login/approval/a%20b", undefined, 404, "APPROVAL_NOT_FOUND"],
        ["POST", "/api/health", undefined, 405, "METHOD_NOT_ALLOWED", "GET"],
        ["DELETE", "/api/auth/me", undefined, 405, "METHOD_NOT_ALLOWED", "GET"],
        ["GET", "/notify/v1/notifications/read-all", undefined, 405, "METHOD_NOT_ALLOWED", "POST"],
        ["POST", "/api/auth/login", "not json", 400, "INVALID_REQUEST"],
        ["POST", "/api/auth/login", [1, 2], 400, "INVALID_REQUEST"],
        ["POST", "/api/auth/login", "x".repeat(1024 * 1024 + 1), 413, "PAYLOAD_TOO_LARGE"],
      ];
      for (const [method, path, body, status, code, allow] of cases) {
        const res = await request(server.app, method, path, {
          body: typeof body === "string" ? body : body === undefined ? undefined : JSON.stringify(body),
        });
        assert.equal(res.status, status, `${method} ${path}`);
        assert.equal(res.headers.get("allow"), allow ?? null, `${method} ${path}`);
        assert.equal(res.headers.get("content-type"), "application/json; charset=utf-8");
        assert.equal(((await res.json()) as { error: string }).error, code);
      }
      const head = await request(server.app, "HEAD", "/api/health");
      assert.deepEqual([head.status, head.headers.get("allow")], [405, "GET"]);
    } finally {
      await server.close();
    }
  });

  it("refuses to listen beyond loopback", async () => {
    await assert.rejects(startServer({ port: 0, host: "0.0.0.0" }), /non-loopback/);
  });

  it("closes while a keep-alive connection is open", async () => {
    const server = await startServer({ port: 0 });
    await fetch(server.origin + "/api/health"); // fetch keeps the connection alive
    await server.close();
    await assert.rejects(fetch(server.origin + "/api/health"));
  });
});

describe("command line", () => {
  it("parses options with loopback defaults", () => {
    const table: [string[], object][] = [
      [[], { port: 47600, host: "127.0.0.1", dataDir: undefined, testAdmin: false, log: false }],
      [
        ["--port", "0", "--host", "::1", "--data", "/tmp/v", "--test-admin", "--log"],
        { port: 0, host: "::1", dataDir: "/tmp/v", testAdmin: true, log: true },
      ],
    ];
    for (const [argv, expected] of table) assert.deepEqual(parseCommandLine(argv), expected);
    for (const bad of [["--port", "abc"], ["--port", "70000"], ["--bogus"]]) {
      assert.throws(() => parseCommandLine(bad), Error, bad.join(" "));
    }
  });

  it("starts as a program, prints one line with its address, and stops cleanly on SIGTERM", async () => {
    const child = spawn(process.execPath, [MAIN, "--port", "0"], { stdio: ["ignore", "pipe", "pipe"] });
    try {
      const [line] = (await once(createInterface({ input: child.stdout! }), "line")) as [string];
      const origin = /(http:\/\/127\.0\.0\.1:\d+)/.exec(line)?.[1];
      assert.ok(origin, line);
      assert.equal((await fetch(origin + "/api/health")).status, 200);
      child.kill("SIGTERM");
      const [code] = (await once(child, "exit")) as [number | null];
      assert.equal(code, 0);
    } finally {
      child.kill("SIGKILL");
    }
  });
});

describe("speed test endpoint", () => {
  it("sends the asked number of bytes with their length, without a session, and refuses bad sizes", async () => {
    const server = await withService({ testAdmin: false });
    try {
      for (const bytes of [0, 1, 65536, 3000000]) {
        const res = await request(server.app, "GET", `/speedtest/__down?bytes=${bytes}`);
        assert.equal(res.status, 200);
        assert.equal(res.headers.get("content-length"), String(bytes));
        assert.equal((await res.arrayBuffer()).byteLength, bytes);
      }
      for (const query of ["", "?bytes=", "?bytes=-1", "?bytes=1e3", `?bytes=${100 * 1024 * 1024 + 1}`]) {
        const res = await request(server.app, "GET", `/speedtest/__down${query}`);
        assert.equal(res.status, 400, query);
        assert.equal(((await res.json()) as { error: string }).error, "INVALID_REQUEST");
      }
    } finally {
      await server.close();
    }
  });
});

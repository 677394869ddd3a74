import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { request as httpRequest } from "node:http";
import { machine, tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { promisify } from "node:util";
import type { RunningServer } from "../server.js";
import { withServer } from "../test-support/client.js";

const run = promisify(execFile);

let server: RunningServer;
let dir: string;
before(async () => {
  server = await withServer();
  dir = await mkdtemp(join(tmpdir(), "velto-update-test-"));
});
after(async () => {
  await server.close();
  await rm(dir, { recursive: true, force: true });
});

const ENDPOINT = "/api/updates/velto-panel/linux/x86_64/4.11.0";

interface Offer {
  version: string;
  url: string;
  signature: string;
  notes: string;
  pub_date: string;
}

async function setMode(body: Record<string, unknown>): Promise<Response> {
  return fetch(server.origin + "/__test/update", {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body),
  });
}

async function offer(): Promise<Offer> {
  const res = await fetch(server.origin + ENDPOINT);
  assert.equal(res.status, 200);
  return (await res.json()) as Offer;
}

/** Whether the minisign tool accepts `bytes` with the offer's signature and the service's public key. */
async function minisignAccepts(bytes: Buffer, signatureBase64: string): Promise<boolean> {
  const file = join(dir, "package");
  await writeFile(file, bytes);
  await writeFile(file + ".minisig", Buffer.from(signatureBase64, "base64"));
  const pub = (await fetch(server.origin + "/__test/update/public-key").then((r) => r.text())).trim();
  await writeFile(join(dir, "key.pub"), pub + "\n");
  try {
    await run("minisign", ["-V", "-q", "-p", join(dir, "key.pub"), "-m", file]);
    return true;
  } catch {
    return false;
  }
}

/** Reads a body until it ends, fails, or passes `limit` bytes (then stops reading). */
function readBody(
  url: string,
  limit: number,
): Promise<{ status: number; length: string | undefined; bytes: number; outcome: "end" | "error" | "limit" }> {
  return new Promise((resolve, reject) => {
    const req = httpRequest(url, (res) => {
      let bytes = 0;
      const done = (outcome: "end" | "error" | "limit") =>
        resolve({ status: res.statusCode!, length: res.headers["content-length"], bytes, outcome });
      res.on("data", (piece: Buffer) => {
        bytes += piece.length;
        if (bytes > limit) {
          req.destroy();
          done("limit");
        }
      });
      res.on("end", () => done("end"));
      res.on("error", () => done("error"));
      res.on("aborted", () => done("error"));
    });
    req.on("error", reject);
    req.end();
  });
}

describe("update endpoint", () => {
  it("answers 204 until a test offers an update", async () => {
    const res = await fetch(server.origin + ENDPOINT);
    assert.equal(res.status, 204);
  });

  it("offers a newer version whose package the minisign tool verifies", async () => {
    const set = await setMode({ mode: "newer" });
    assert.deepEqual(await set.json(), { mode: "newer", version: "4.12.0", bytes: 36 });
    const o = await offer();
    assert.deepEqual(Object.keys(o), ["version", "url", "signature", "notes", "pub_date"]);
    assert.equal(o.version, "4.12.0");
    assert.equal(o.url, server.origin + "/api/updates/packages/velto-panel-4.12.0");
    const pkg = Buffer.from(await (await fetch(o.url)).arrayBuffer());
    assert.equal(pkg.toString(), '#!/bin/sh\necho "Velto Panel 4.12.0"\n');
    assert.equal(await minisignAccepts(pkg, o.signature), true);
    const signed = Buffer.from(o.signature, "base64").toString().split("\n")[2];
    assert.equal(signed, `trusted comment: velto-panel 4.12.0 linux-${machine()}`);
  });

  it("signs with the trusted comment a test gives, and refuses one of two lines", async () => {
    await setMode({ mode: "newer", version: "9.9.9", trustedComment: "velto-panel 4.10.9 linux-aarch64" });
    const o = await offer();
    assert.equal(o.version, "9.9.9");
    assert.equal(
      Buffer.from(o.signature, "base64").toString().split("\n")[2],
      "trusted comment: velto-panel 4.10.9 linux-aarch64",
    );
    const pkg = Buffer.from(await (await fetch(o.url)).arrayBuffer());
    assert.equal(await minisignAccepts(pkg, o.signature), true);
    assert.equal(
      (await setMode({ mode: "newer", trustedComment: "velto-panel 4.12.0\ntrusted comment: x" })).status,
      400,
    );
    assert.equal((await setMode({ mode: "newer", trustedComment: 7 })).status, 400);
  });

  it("serves a given file, signed with a given key, and an older version when asked", async () => {
    const file = join(dir, "given");
    await writeFile(file, "given program");
    await run("minisign", ["-G", "-W", "-f", "-p", join(dir, "given.pub"), "-s", join(dir, "given.key")]);
    await setMode({ mode: "older", packagePath: file, signingKey: join(dir, "given.key") });
    const pub = await fetch(server.origin + "/__test/update/public-key").then((r) => r.text());
    assert.equal(pub, await readFile(join(dir, "given.pub"), "utf8"));
    const o = await offer();
    assert.equal(o.version, "4.10.9");
    const pkg = Buffer.from(await (await fetch(o.url)).arrayBuffer());
    assert.equal(pkg.toString(), "given program");
    assert.equal(await minisignAccepts(pkg, o.signature), true);
  });

  it("serves signatures the minisign tool refuses: a spoilt one and one by another key", async () => {
    for (const mode of ["bad-signature", "other-key"]) {
      await setMode({ mode, version: "4.12.1" });
      const o = await offer();
      assert.equal(o.version, "4.12.1", mode);
      const pkg = Buffer.from(await (await fetch(o.url)).arrayBuffer());
      assert.equal(await minisignAccepts(pkg, o.signature), false, mode);
    }
  });

  it("drops a truncated package half-way and never ends an endless one", async () => {
    await setMode({ mode: "truncated" });
    const truncated = await readBody((await offer()).url, 1 << 20);
    assert.equal(truncated.status, 200);
    assert.equal(truncated.length, "36");
    assert.equal(truncated.outcome, "error");
    assert.equal(truncated.bytes, 18);

    await setMode({ mode: "endless" });
    const endless = await readBody((await offer()).url, 8 << 20);
    assert.equal(endless.length, undefined);
    assert.equal(endless.outcome, "limit");
  });

  it("refuses an unknown mode, a package path it cannot read and a key it cannot sign with", async () => {
    assert.equal((await setMode({ mode: "sometimes" })).status, 400);
    assert.equal((await setMode({ mode: "newer", packagePath: join(dir, "missing") })).status, 400);
    assert.equal((await setMode({ mode: "newer", signingKey: join(dir, "missing.key") })).status, 400);
    await setMode({ mode: "none" });
    assert.equal((await fetch(server.origin + ENDPOINT)).status, 204);
    assert.equal((await fetch(server.origin + "/api/updates/packages/velto-panel-4.12.0")).status, 404);
  });
});

import { execFile } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { machine, tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import type { FastifyReply } from "fastify";
import { sendError, sendJson, sendNoContent } from "../http/json.js";
import type { RoutePlugin } from "../service-context.js";

const run = promisify(execFile);

/**
 * The update endpoint: GET /api/updates/velto-panel/:target/:arch/:version
 * answers 204 (no update) or 200 {version, url, signature, notes, pub_date};
 * the package itself is GET /api/updates/packages/:name on this service's own
 * origin. Packages are signed with the minisign tool, with a key pair made in a
 * temporary folder on first use, or with a secret key file a test names (the
 * app's test build trusts the pair made in its build folder). Nothing secret is
 * ever stored with the sources. The signature's trusted comment names what the
 * package is: "velto-panel <version> linux-<this machine>" (`releaseComment`),
 * the only form the app installs.
 *
 * What it serves is set by the test controls (routes/test-admin-update.ts);
 * without them there is no update.
 */

export const UPDATE_MODES = ["none", "newer", "older", "bad-signature", "other-key", "truncated", "endless"] as const;
export type UpdateMode = (typeof UPDATE_MODES)[number];

export const DEFAULT_NEWER_VERSION = "4.12.0";
export const DEFAULT_OLDER_VERSION = "4.10.9";

/** The package served unless a test gives its own: a tiny program that says which version it is. */
export function defaultPackage(version: string): Buffer {
  return Buffer.from(`#!/bin/sh\necho "Velto Panel ${version}"\n`);
}

const MINISIGN = "minisign";

/** The trusted comment a release is signed with: product, version, target-arch. */
export function releaseComment(version: string, arch: string = machine()): string {
  return `velto-panel ${version} linux-${arch}`;
}

interface Prepared {
  mode: Exclude<UpdateMode, "none">;
  version: string;
  bytes: Buffer;
  /** Base64 of the whole minisign signature file, as the endpoint sends it. */
  signature: string;
}

/** One flipped bit in the file signature (the signature file's second line). */
function spoil(signatureFile: string): string {
  const lines = signatureFile.split("\n");
  const raw = Buffer.from(lines[1], "base64");
  raw[raw.length - 1] ^= 0x01;
  lines[1] = raw.toString("base64");
  return lines.join("\n");
}

export interface UpdateSettings {
  version?: string;
  /** The package's bytes (default: `defaultPackage`). */
  bytes?: Buffer;
  /** A minisign secret key file (unencrypted) to sign with instead of the service's own pair. */
  signingKey?: string;
  /** The trusted comment to sign with instead of `releaseComment(version)`. */
  trustedComment?: string;
}

export class UpdateControl {
  private state: Prepared | null = null;
  private signingKeyFile: string | null = null;
  private workDir: Promise<string> | null = null;

  /** Folder for the generated key pairs and the files being signed. */
  private folder(): Promise<string> {
    this.workDir ??= mkdtemp(join(tmpdir(), "velto-updates-"));
    return this.workDir;
  }

  private async generatedKey(name: string): Promise<string> {
    const dir = await this.folder();
    const key = join(dir, `${name}.key`);
    if (!existsSync(key)) {
      await run(MINISIGN, ["-G", "-W", "-f", "-p", join(dir, `${name}.pub`), "-s", key]);
    }
    return key;
  }

  /** The secret key of the last offer (see above). */
  signingKey(): Promise<string> {
    return this.signingKeyFile ? Promise.resolve(this.signingKeyFile) : this.generatedKey("update");
  }

  /** Its public key file: beside the secret one, with .pub for .key. */
  async publicKey(): Promise<string> {
    return (await this.signingKey()).replace(/\.key$/, "") + ".pub";
  }

  private async sign(key: string, bytes: Buffer, comment: string): Promise<string> {
    const dir = await this.folder();
    const file = join(dir, `package-${process.hrtime.bigint()}`);
    await writeFile(file, bytes);
    try {
      await run(MINISIGN, ["-S", "-s", key, "-m", file, "-x", `${file}.minisig`, "-t", comment]);
      return await readFile(`${file}.minisig`, "utf8");
    } finally {
      await rm(file, { force: true });
      await rm(`${file}.minisig`, { force: true });
    }
  }

  /** Prepares (signs) what the endpoint serves from now on. */
  async set(mode: UpdateMode, settings: UpdateSettings = {}): Promise<void> {
    if (mode === "none") {
      this.signingKeyFile = settings.signingKey ?? null;
      this.state = null;
      return;
    }
    const v = settings.version ?? (mode === "older" ? DEFAULT_OLDER_VERSION : DEFAULT_NEWER_VERSION);
    const body = settings.bytes ?? defaultPackage(v);
    const own = settings.signingKey ?? (await this.generatedKey("update"));
    const key = mode === "other-key" ? await this.generatedKey("other") : own;
    let signature = await this.sign(key, body, settings.trustedComment ?? releaseComment(v));
    if (mode === "bad-signature") signature = spoil(signature);
    this.signingKeyFile = settings.signingKey ?? null;
    this.state = { mode, version: v, bytes: body, signature: Buffer.from(signature).toString("base64") };
  }

  current(): { mode: UpdateMode; version: string | null; bytes: number | null } {
    return {
      mode: this.state?.mode ?? "none",
      version: this.state?.version ?? null,
      bytes: this.state?.bytes.length ?? null,
    };
  }

  prepared(): Prepared | null {
    return this.state;
  }

  async close(): Promise<void> {
    if (this.workDir) await rm(await this.workDir, { recursive: true, force: true });
  }
}

function packageName(version: string): string {
  return `velto-panel-${version}`;
}

/** Announces the whole package, sends half of it and drops the connection. */
function sendTruncated(reply: FastifyReply, bytes: Buffer): void {
  reply.hijack();
  const res = reply.raw;
  res.writeHead(200, { "content-type": "application/octet-stream", "content-length": String(bytes.length) });
  res.write(bytes.subarray(0, Math.floor(bytes.length / 2)), () => res.socket?.destroy());
}

/** A body that never ends, written as fast as the client reads, until it goes away. */
function sendEndless(reply: FastifyReply): void {
  reply.hijack();
  const res = reply.raw;
  res.writeHead(200, { "content-type": "application/octet-stream" });
  const block = Buffer.alloc(64 * 1024, 0x5a);
  const pump = () => {
    while (!res.destroyed && res.write(block));
  };
  res.on("drain", pump);
  pump();
}

export const updateRoutes: RoutePlugin = async (app) => {
  const control = app.updates;

  app.get<{ Params: { target: string; arch: string; version: string } }>(
    "/velto-panel/:target/:arch/:version",
    { config: { public: true } },
    (_request, reply) => {
      const offer = control.prepared();
      if (!offer) return sendNoContent(reply);
      sendJson(reply, 200, {
        version: offer.version,
        url: `${app.origin()}/api/updates/packages/${packageName(offer.version)}`,
        signature: offer.signature,
        notes: `Velto Panel ${offer.version} sürümündeki yenilikler.`,
        pub_date: "2026-12-01T09:00:00Z",
      });
    },
  );

  app.get<{ Params: { name: string } }>("/packages/:name", { config: { public: true } }, (request, reply) => {
    const offer = control.prepared();
    if (!offer || request.params.name !== packageName(offer.version)) return sendError(reply, 404, "NOT_FOUND");
    if (offer.mode === "truncated") return sendTruncated(reply, offer.bytes);
    if (offer.mode === "endless") return sendEndless(reply);
    reply
      .code(200)
      .header("content-type", "application/octet-stream")
      .header("cache-control", "no-store")
      .send(offer.bytes);
  });
};

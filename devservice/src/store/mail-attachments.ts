import { randomBytes } from "node:crypto";
import { createReadStream } from "node:fs";
import { mkdir, mkdtemp, rm, stat } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Readable } from "node:stream";
import type { AttachmentBody } from "./mail-records.js";

/** A pattern body repeats one block of pseudo-random bytes; pieces are cut from it without copying. */
const PATTERN_BLOCK = 1024 * 1024;
const PATTERN_PIECE = 256 * 1024;

const blocks = new Map<number, Buffer>();

function patternBlock(seed: number): Buffer {
  let block = blocks.get(seed);
  if (!block) {
    block = Buffer.allocUnsafe(PATTERN_BLOCK);
    // xorshift32; a zero state would stay zero.
    let x = seed >>> 0 || 0x9e3779b9;
    for (let i = 0; i < PATTERN_BLOCK; i += 4) {
      x ^= x << 13;
      x ^= x >>> 17;
      x ^= x << 5;
      block.writeUInt32LE(x >>> 0, i);
    }
    if (blocks.size >= 16) blocks.clear();
    blocks.set(seed, block);
  }
  return block;
}

/** Bytes [start, start + length) of the pattern body with this seed (for tests that check a download). */
export function patternBytes(seed: number, start: number, length: number): Buffer {
  const block = patternBlock(seed);
  const out = Buffer.allocUnsafe(length);
  for (let done = 0; done < length;) {
    const at = (start + done) % PATTERN_BLOCK;
    const n = Math.min(PATTERN_BLOCK - at, length - done);
    block.copy(out, done, at, at + n);
    done += n;
  }
  return out;
}

/** `size` bytes of the pattern, produced as they are read. */
export function patternStream(seed: number, size: number): Readable {
  const block = patternBlock(seed);
  let offset = 0;
  return new Readable({
    read() {
      if (offset >= size) {
        this.push(null);
        return;
      }
      const at = offset % PATTERN_BLOCK;
      const n = Math.min(PATTERN_PIECE, PATTERN_BLOCK - at, size - offset);
      offset += n;
      this.push(block.subarray(at, at + n));
    },
  });
}

/**
 * The bytes of an attachment as a stream, or undefined when its file is gone
 * (a reset removes the stored files).
 */
export async function openAttachmentBody(body: AttachmentBody, sizeBytes: number): Promise<Readable | undefined> {
  switch (body.kind) {
    case "bytes":
      return Readable.from([body.data]);
    case "pattern":
      return patternStream(body.seed, sizeBytes);
    case "file":
      try {
        if (!(await stat(body.path)).isFile()) return undefined;
      } catch {
        return undefined;
      }
      return createReadStream(body.path);
  }
}

/**
 * Where the files of sent attachments are kept: `<data>/mail-attachments`
 * with --data, else a temporary folder that goes away with the service.
 */
export class AttachmentFolder {
  private folder: Promise<string> | undefined;
  /** The removal of the previous folder; a new one is made only after it. */
  private clearing: Promise<void> = Promise.resolve();

  constructor(private readonly dataDir: string | undefined) {}

  // Mail lives in memory only, so files a previous run left behind belong to nothing.
  private static async fresh(folder: string): Promise<string> {
    await rm(folder, { recursive: true, force: true });
    await mkdir(folder, { recursive: true });
    return folder;
  }

  private ensure(): Promise<string> {
    this.folder ??= this.clearing.then(() =>
      this.dataDir
        ? AttachmentFolder.fresh(join(this.dataDir, "mail-attachments"))
        : mkdtemp(join(tmpdir(), "velto-mail-")),
    );
    return this.folder;
  }

  /** A fresh path in the folder for one stored file. */
  async newPath(): Promise<string> {
    return join(await this.ensure(), `${randomBytes(12).toString("hex")}.bin`);
  }

  /** Drops every stored file (the messages that named them are gone). Never fails; a failure is logged. */
  clear(): Promise<void> {
    const folder = this.folder;
    this.folder = undefined;
    if (folder) {
      this.clearing = folder
        .then((path) => rm(path, { recursive: true, force: true }))
        .catch((error) => console.error("devservice: removing mail attachments failed:", error));
    }
    return this.clearing;
  }
}

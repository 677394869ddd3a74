import { afterEach, describe, expect, it, vi } from "vitest";
import { downscaleImageToJpeg } from "../downscaleImage";
import { installCanvasDouble } from "./settingsFixture";

afterEach(() => vi.unstubAllGlobals());

const picture = new Blob([new Uint8Array([1, 2, 3])], { type: "image/png" });

describe("downscaleImageToJpeg", () => {
  it.each([
    ["a large landscape shrinks to 512 on its long side", 4000, 3000, 512, 384],
    ["a large portrait likewise", 3000, 4000, 384, 512],
    ["a small picture is never enlarged", 300, 200, 300, 200],
    ["exactly 512 stays", 512, 100, 512, 100],
    ["the short side is rounded", 1000, 333, 512, 170],
  ])("%s (%ix%i → %ix%i)", async (_name, width, height, outWidth, outHeight) => {
    const canvas = installCanvasDouble(() => ({ width, height }));
    await downscaleImageToJpeg(picture);
    expect(canvas.drawn).toEqual([{ width: outWidth, height: outHeight }]);
  });

  it("honours another largest side", async () => {
    const canvas = installCanvasDouble(() => ({ width: 1000, height: 500 }));
    await downscaleImageToJpeg(picture, 100);
    expect(canvas.drawn).toEqual([{ width: 100, height: 50 }]);
  });

  it("returns the JPEG bytes as numbers, encoded at quality 0.88, and releases the bitmap", async () => {
    const canvas = installCanvasDouble(undefined, () => new Uint8Array([0xff, 0xd8, 0x00, 0x80, 0xff, 0xd9]));
    await expect(downscaleImageToJpeg(picture)).resolves.toEqual([255, 216, 0, 128, 255, 217]);
    expect(canvas.qualities).toEqual([0.88]);
    expect(canvas.closed).toBe(1);
  });

  it('fails with "encode" when the encoder yields nothing', async () => {
    const canvas = installCanvasDouble(undefined, () => null);
    await expect(downscaleImageToJpeg(picture)).rejects.toThrow(/^encode$/);
    expect(canvas.closed).toBe(1);
  });

  it("passes a decoding failure on", async () => {
    installCanvasDouble();
    vi.stubGlobal("createImageBitmap", () => Promise.reject(new DOMException("undecodable", "InvalidStateError")));
    await expect(downscaleImageToJpeg(picture)).rejects.toThrow("undecodable");
  });
});

export const AVATAR_MAX_SIDE = 512;
const JPEG_QUALITY = 0.88;

/** The size a picture is drawn at: the longest side at most `maxSide`, never enlarged. */
function scaledSize(width: number, height: number, maxSide = AVATAR_MAX_SIDE): { width: number; height: number } {
  const factor = Math.min(1, maxSide / Math.max(width, height));
  return { width: Math.round(width * factor), height: Math.round(height * factor) };
}

/** Decodes `file`, shrinks it to at most `maxSide` pixels on its longest side and encodes it as JPEG. */
export async function downscaleImageToJpeg(file: Blob, maxSide = AVATAR_MAX_SIDE): Promise<number[]> {
  const bitmap = await createImageBitmap(file);
  const canvas = document.createElement("canvas");
  try {
    const size = scaledSize(bitmap.width, bitmap.height, maxSide);
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext("2d");
    if (!context) throw new Error("encode");
    context.drawImage(bitmap, 0, 0, size.width, size.height);
  } finally {
    bitmap.close();
  }
  const jpeg = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/jpeg", JPEG_QUALITY));
  if (!jpeg) throw new Error("encode");
  return Array.from(new Uint8Array(await jpeg.arrayBuffer()));
}

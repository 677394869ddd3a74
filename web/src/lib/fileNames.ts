// File names that come from the service: what they may choose on disk and how
// they are shown.
import { asText } from "./serviceText";

// Marks, embeddings, overrides and isolates: they reorder what is shown, so
// "fatura\u202Efdp.exe" would read as "faturaexe.pdf".
const BIDI_CONTROLS = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;
// C0, DEL, C1, and the line and paragraph separators.
const CONTROLS = /[\p{Cc}\u2028\u2029]/gu;
/** The longest name most Linux file systems take. */
export const MAX_FILE_NAME_BYTES = 255;
/** A longer "extension" is just part of the name and is cut like the rest. */
const MAX_KEPT_EXTENSION_BYTES = 32;

const encoder = new TextEncoder();
const utf8Length = (text: string) => encoder.encode(text).length;

/** The longest start of `text` of at most `bytes` UTF-8 bytes that ends between two characters. */
function cutToBytes(text: string, bytes: number): string {
  let used = 0;
  let end = 0;
  for (const char of text) {
    const size = utf8Length(char);
    if (used + size > bytes) break;
    used += size;
    end += char.length;
  }
  return text.slice(0, end);
}

/**
 * A name with its direction controls taken out, so its end shows where it
 * really is (anything but a text shows as nothing).
 */
export function displayFileName(name: unknown): string {
  return asText(name).replace(BIDI_CONTROLS, "");
}

/**
 * A name that can only ever name a file in the folder it is saved to: the part
 * after the last "/" or "\", without control or direction characters and
 * without leading dots, at most 255 UTF-8 bytes (a short extension is kept
 * when the rest is cut). May be empty.
 */
export function plainFileName(name: string): string {
  const base = name.slice(Math.max(name.lastIndexOf("/"), name.lastIndexOf("\\")) + 1);
  const plain = base.replace(CONTROLS, "").replace(BIDI_CONTROLS, "").replace(/^\.+/, "");
  if (utf8Length(plain) <= MAX_FILE_NAME_BYTES) return plain;
  const dot = plain.lastIndexOf(".");
  const extension = dot > 0 ? plain.slice(dot) : "";
  const extensionBytes = utf8Length(extension);
  if (extension === "" || extensionBytes > MAX_KEPT_EXTENSION_BYTES) return cutToBytes(plain, MAX_FILE_NAME_BYTES);
  return cutToBytes(plain.slice(0, dot), MAX_FILE_NAME_BYTES - extensionBytes) + extension;
}

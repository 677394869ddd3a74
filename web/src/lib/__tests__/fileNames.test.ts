import { describe, expect, it } from "vitest";
import { displayFileName, MAX_FILE_NAME_BYTES, plainFileName } from "../fileNames";

const bytes = (text: string) => new TextEncoder().encode(text).length;

describe("plainFileName", () => {
  it.each([
    ["a plain name", "rapor.pdf", "rapor.pdf"],
    ["Turkish letters and spaces", "Çizelge ğüş İ.xlsx", "Çizelge ğüş İ.xlsx"],
    ["an absolute path", "/home/ayse/.bashrc", "bashrc"],
    ["a climb out of the folder", "../../../.config/autostart/x.desktop", "x.desktop"],
    ["backslashes", "..\\..\\Windows\\evil.bat", "evil.bat"],
    ["a hidden name", "...profile", "profile"],
    ["dots only", "..", ""],
    ["a trailing separator", "klasör/", ""],
    ["an empty name", "", ""],
    ["a right-to-left override", "fatura\u202efdp.exe", "faturafdp.exe"],
    [
      "every direction control",
      "\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069\u200e\u200f\u061ca.txt",
      "a.txt",
    ],
    ["an override hiding a leading dot", "\u202e.bashrc", "bashrc"],
    ["control characters", "sat\u0000ır\n\r\t\u001b[31m\u007f\u0085.txt", "satır[31m.txt"],
    ["line and paragraph separators", "a\u2028b\u2029c.txt", "abc.txt"],
    ["controls around the separator", "a/\u0000/..\u0007.x", "x"],
  ])("%s", (_name, given, plain) => {
    expect(plainFileName(given)).toBe(plain);
  });

  it("cuts a long name to 255 bytes, keeping a short extension and whole characters", () => {
    const long = plainFileName(`${"ğ".repeat(200)}.pdf`);
    expect(bytes(long)).toBeLessThanOrEqual(MAX_FILE_NAME_BYTES);
    expect(long).toBe(`${"ğ".repeat(125)}.pdf`);

    const emoji = plainFileName(`${"😀".repeat(100)}.tar.gz`);
    expect(emoji).toBe(`${"😀".repeat(63)}.gz`);
    expect(emoji).not.toMatch(/\ufffd/);

    // No extension, or one too long to be one: the end is cut.
    expect(plainFileName("a".repeat(300))).toBe("a".repeat(255));
    expect(plainFileName(`x.${"b".repeat(300)}`)).toBe(`x.${"b".repeat(253)}`);
    expect(plainFileName("a".repeat(255))).toBe("a".repeat(255));
  });
});

describe("displayFileName", () => {
  it.each<[string, unknown, string]>([
    ["a plain name", "rapor.pdf", "rapor.pdf"],
    ["an override that would show exe.pdf", "fatura\u202efdp.exe", "faturafdp.exe"],
    ["isolates and marks", "\u2067ملف\u2069\u200f.txt", "ملف.txt"],
    ["a path, shown as given", "../x.pdf", "../x.pdf"],
    ["a number", 42, "42"],
    ["nothing", undefined, ""],
  ])("%s", (_name, given, shown) => {
    expect(displayFileName(given)).toBe(shown);
  });
});

import { describe, expect, it } from "vitest";
import { formatBytes } from "../mailFormat";
import { listPath, messagePath } from "../../lib/apiPaths";
import type { MailFolder } from "../mailTypes";
import { splitRecipients } from "../recipients";

describe("list paths", () => {
  it.each<[string, MailFolder, string, boolean, string]>([
    ["a folder alone", "INBOX", "", false, "/mail/inbox?folder=INBOX"],
    [
      "search form-encoded, space as +",
      "INBOX",
      "hello world",
      true,
      "/mail/inbox?folder=INBOX&q=hello+world&favorites=true",
    ],
    ["favourites without a search", "SPAM", "", true, "/mail/inbox?folder=SPAM&favorites=true"],
    ["a blank search is left out", "TRASH", " \t ", false, "/mail/inbox?folder=TRASH"],
    ["reserved characters are escaped", "INBOX", "a+b&c=d", false, "/mail/inbox?folder=INBOX&q=a%2Bb%26c%3Dd"],
    ["Turkish letters as UTF-8", "INBOX", "görüşme", false, "/mail/inbox?folder=INBOX&q=g%C3%B6r%C3%BC%C5%9Fme"],
    ["sent: percent-encoded, space as %20", "SENT", " hello world ", false, "/mail/sent?q=hello%20world"],
    ["sent ignores favourites", "SENT", "", true, "/mail/sent"],
    ["sent escapes + and &", "SENT", "a+b&c", false, "/mail/sent?q=a%2Bb%26c"],
  ])("%s", (_name, folder, search, favorites, path) => {
    expect(listPath(folder, search, favorites)).toBe(path);
  });

  it.each<[MailFolder, string]>([
    ["INBOX", "/mail/inbox/7"],
    ["TRASH", "/mail/inbox/7"],
    ["SENT", "/mail/sent/7"],
  ])("a message in %s lives under %s", (folder, path) => {
    expect(messagePath(folder, 7)).toBe(path);
  });
});

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1048575, "1024.0 KB"],
    [1048576, "1.0 MB"],
    [5 * 1024 ** 3, "5120.0 MB"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});

describe("splitRecipients", () => {
  it.each([
    ["comma and space, semicolon, line break", "a@x, b@x;c@x\nd@x", ["a@x", "b@x", "c@x", "d@x"]],
    ["runs of separators and tabs", " ,; a@x \t\t;; ,b@x , ", ["a@x", "b@x"]],
    ["duplicates kept in order", "b@x a@x b@x", ["b@x", "a@x", "b@x"]],
    ["only separators", " , ;\n", []],
    ["empty", "", []],
  ])("%s", (_name, text, expected) => {
    expect(splitRecipients(text)).toEqual(expected);
  });
});

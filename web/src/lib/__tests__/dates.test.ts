import { describe, expect, it } from "vitest";
import { formatMailDate } from "../../mail/mailFormat";
import { formatDateTime } from "../dates";

describe.each([
  ["formatDateTime", formatDateTime],
  ["formatMailDate", formatMailDate],
])("%s", (_name, format) => {
  it("writes a date-time text in Turkish", () => {
    expect(format("2024-03-14T09:21:00")).toMatch(/^14[./ ](03|Mar)[./ ]?(2024|24)?.*09:21$/);
  });

  it.each([
    ["dün", "dün"],
    ["", ""],
    [1710000000000, "1710000000000"],
    [null, ""],
    [{ html: "<b>x</b>" }, ""],
    [["2024-03-14"], ""],
  ])("shows %j, which is not a date text, as %j", (value, text) => {
    expect(format(value as string)).toBe(text);
  });
});

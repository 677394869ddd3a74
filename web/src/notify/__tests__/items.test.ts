import { describe, expect, it } from "vitest";
import type { NotificationItem } from "../../lib/types";
import { compareIds, isNotificationId } from "../ids";
import { applyStateChange, mergeNotifications } from "../items";
import { makeItem } from "./notifyService";

const ids = (items: NotificationItem[]) => items.map((item) => item.id);

describe("ids", () => {
  it.each<[string, NotificationItem["id"], NotificationItem["id"], number]>([
    ["numbers", 9, 10, -1],
    ["decimal texts of different length", "9", "10", -1],
    ["leading zeros", "007", "7", 0],
    ["a number and its text", 42, "42", 0],
    ["a number and a longer text", 99, "100", -1],
    ["other texts compare as text", "n_b", "n_a", 1],
  ])("%s", (_name, a, b, sign) => {
    expect(Math.sign(compareIds(a, b))).toBe(sign);
    expect(Math.sign(compareIds(b, a))).toBe(-sign || 0);
  });

  it.each([
    ["text", "n1", true],
    ["number", 7, true],
    ["empty text", "", false],
    ["null", null, false],
    ["NaN", Number.NaN, false],
    ["Infinity", Infinity, false],
    ["object", { id: 1 }, false],
    ["list", [1], false],
    ["boolean", true, false],
  ])("%s is usable as an id: %s", (_name, value, usable) => {
    expect(isNotificationId(value)).toBe(usable);
  });
});

describe("mergeNotifications", () => {
  const listed = [makeItem(3, { title: "Üç" }), makeItem(1)];

  it.each<[string, NotificationItem[], NotificationItem["id"][]]>([
    ["adds new ids and orders greatest first", [makeItem(2), makeItem(10)], [10, 3, 2, 1]],
    [
      "an archived incoming item removes the listed one",
      [{ ...makeItem(3), archived_at: "2025-03-02T00:00:00.000Z" }],
      [1],
    ],
    ["an archived item that was not listed is not added", [makeItem(5, { archived_at: "x" })], [3, 1]],
    ["orders decimal texts by value", [makeItem("20"), makeItem("100")], ["100", "20", 3, 1]],
  ])("%s", (_name, incoming, expected) => {
    expect(ids(mergeNotifications(listed, incoming))).toEqual(expected);
  });

  it("lays a partial item over the listed one, keeping the fields it lacks", () => {
    const partial = { id: 3, read_at: "2025-03-02T10:00:00.000Z" } as unknown as NotificationItem;
    const [merged] = mergeNotifications(listed, [partial]);
    expect(merged).toEqual({ ...listed[0], read_at: "2025-03-02T10:00:00.000Z" });
  });

  it("leaves its input untouched", () => {
    const before = structuredClone(listed);
    mergeNotifications(listed, [{ id: 3, title: "yeni" } as unknown as NotificationItem]);
    expect(listed).toEqual(before);
  });
});

describe("applyStateChange", () => {
  const items = [makeItem(3), makeItem(2, { read_at: "2025-01-01T00:00:00.000Z" }), makeItem(1)];
  const at = "2025-03-05T12:00:00.000Z";

  it.each([
    [
      "read ids",
      { readKeys: new Set(["1"]), archivedKeys: new Set<string>(), readAll: false },
      [
        [3, null],
        [2, "2025-01-01T00:00:00.000Z"],
        [1, at],
      ],
    ],
    [
      "read all keeps existing read times",
      { readKeys: new Set<string>(), archivedKeys: new Set<string>(), readAll: true },
      [
        [3, at],
        [2, "2025-01-01T00:00:00.000Z"],
        [1, at],
      ],
    ],
    [
      "archived ids leave",
      { readKeys: new Set(["3"]), archivedKeys: new Set(["3", "2"]), readAll: false },
      [[1, null]],
    ],
  ])("%s", (_name, change, expected) => {
    expect(applyStateChange(items, change, at).map((item) => [item.id, item.read_at])).toEqual(expected);
  });
});

import { describe, expect, it } from "vitest";
import type { NotificationItem } from "../../lib/types";
import { compareIds, idKey } from "../ids";
import { mergeNotifications } from "../items";
import { makeItem } from "./notifyService";

// The list as a plain rebuild makes it: every item by id, incoming ones laid
// over, archived ones dropped, then a stable sort, greatest id first. The
// merge must give exactly this for any list it produced itself.
function rebuilt(current: readonly NotificationItem[], incoming: readonly NotificationItem[]): NotificationItem[] {
  const byId = new Map<string, NotificationItem>();
  for (const item of current) byId.set(idKey(item.id), item);
  for (const item of incoming) {
    const key = idKey(item.id);
    const listed = byId.get(key);
    byId.set(key, listed ? { ...listed, ...item } : item);
  }
  return [...byId.values()].filter((item) => !item.archived_at).sort((a, b) => compareIds(b.id, a.id));
}

const partial = (fields: Record<string, unknown>) => fields as unknown as NotificationItem;
const summary = (items: readonly NotificationItem[]) => items.map((item) => [item.id, item.title, item.read_at]);

describe("mergeNotifications places pushed items", () => {
  const READ = "2025-03-02T10:00:00.000Z";
  const listed = [makeItem(30), makeItem(20, { title: "Yirmi" }), makeItem("7"), makeItem(5)];

  it.each<[string, readonly NotificationItem[], NotificationItem[], unknown[][]]>([
    [
      "newer than everything goes on top",
      listed,
      [makeItem(31)],
      [
        [31, "Bildirim 31", null],
        [30, "Bildirim 30", null],
        [20, "Yirmi", null],
        ["7", "Bildirim 7", null],
        [5, "Bildirim 5", null],
      ],
    ],
    [
      "older than everything goes last",
      listed,
      [makeItem(1)],
      [
        [30, "Bildirim 30", null],
        [20, "Yirmi", null],
        ["7", "Bildirim 7", null],
        [5, "Bildirim 5", null],
        [1, "Bildirim 1", null],
      ],
    ],
    [
      "between two listed ones, ordered by value",
      listed,
      [makeItem("10")],
      [
        [30, "Bildirim 30", null],
        [20, "Yirmi", null],
        ["10", "Bildirim 10", null],
        ["7", "Bildirim 7", null],
        [5, "Bildirim 5", null],
      ],
    ],
    [
      "the same time but a greater id goes first",
      [makeItem(2)],
      [makeItem(3)],
      [
        [3, "Bildirim 3", null],
        [2, "Bildirim 2", null],
      ],
    ],
    [
      "an id equal in value after the listed one",
      listed,
      [makeItem("007")],
      [
        [30, "Bildirim 30", null],
        [20, "Yirmi", null],
        ["7", "Bildirim 7", null],
        ["007", "Bildirim 007", null],
        [5, "Bildirim 5", null],
      ],
    ],
    [
      "equal new ids keep the order they came in",
      [makeItem(9)],
      [makeItem("07", { title: "a" }), makeItem("7", { title: "b" }), makeItem(8)],
      [
        [9, "Bildirim 9", null],
        [8, "Bildirim 8", null],
        ["07", "a", null],
        ["7", "b", null],
      ],
    ],
    [
      "a listed id is updated in place",
      listed,
      [partial({ id: 20, read_at: READ })],
      [
        [30, "Bildirim 30", null],
        [20, "Yirmi", READ],
        ["7", "Bildirim 7", null],
        [5, "Bildirim 5", null],
      ],
    ],
    [
      "a listed id sent as a number updates the text one",
      listed,
      [makeItem(7, { title: "Yedi" })],
      [
        [30, "Bildirim 30", null],
        [20, "Yirmi", null],
        [7, "Yedi", null],
        [5, "Bildirim 5", null],
      ],
    ],
    [
      "one id twice in a batch is laid over in order",
      listed,
      [makeItem(40, { title: "ilk" }), partial({ id: "40", read_at: READ })],
      [
        ["40", "ilk", READ],
        [30, "Bildirim 30", null],
        [20, "Yirmi", null],
        ["7", "Bildirim 7", null],
        [5, "Bildirim 5", null],
      ],
    ],
    [
      "archived leaves, and an unlisted archived one is not added",
      listed,
      [partial({ id: 30, archived_at: READ }), makeItem(25, { archived_at: READ })],
      [
        [20, "Yirmi", null],
        ["7", "Bildirim 7", null],
        [5, "Bildirim 5", null],
      ],
    ],
    [
      "archived and then restored in one batch stays",
      listed,
      [partial({ id: 20, archived_at: READ }), partial({ id: 20, archived_at: null })],
      [
        [30, "Bildirim 30", null],
        [20, "Yirmi", null],
        ["7", "Bildirim 7", null],
        [5, "Bildirim 5", null],
      ],
    ],
    [
      "an empty list takes a batch in order",
      [],
      [makeItem(2), makeItem(9), makeItem(4)],
      [
        [9, "Bildirim 9", null],
        [4, "Bildirim 4", null],
        [2, "Bildirim 2", null],
      ],
    ],
    [
      "an empty batch keeps the list",
      listed,
      [],
      [
        [30, "Bildirim 30", null],
        [20, "Yirmi", null],
        ["7", "Bildirim 7", null],
        [5, "Bildirim 5", null],
      ],
    ],
  ])("%s", (_name, current, incoming, expected) => {
    const before = structuredClone(current);
    const merged = mergeNotifications(current, incoming);
    expect(summary(merged)).toEqual(expected);
    expect(merged).toEqual(rebuilt(current, incoming));
    expect(current).toEqual(before);
    expect(merged).not.toBe(current);

    // Under many newer items, as a push onto a long list meets it.
    const newer = Array.from({ length: 40 }, (_, i) => makeItem(199 - i));
    const long = [...newer, ...current];
    expect(summary(mergeNotifications(long, incoming))).toEqual([...summary(newer), ...expected]);
  });

  it("keeps the untouched items as they were, so their rows need not render again", () => {
    const merged = mergeNotifications(listed, [makeItem(31), partial({ id: 20, read_at: READ })]);
    expect(merged.map((item) => item.id)).toEqual([31, 30, 20, "7", 5]);
    expect(merged[2]).not.toBe(listed[1]);
    for (const [at, was] of [
      [1, 0],
      [3, 2],
      [4, 3],
    ])
      expect(merged[at]).toBe(listed[was]);
  });
});

// A small deterministic generator, so a failing run can be repeated.
function random(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { below: (n: number) => Math.floor(next() * n), chance: (p: number) => next() < p };
}

type Rng = ReturnType<typeof random>;

// Ids of one kind per list: decimal ids (numbers, texts, leading zeros that
// compare equal in value) or other texts. The two kinds mixed have no
// consistent order ("1a" < "10" as text, "10" > "9" by value, "9" > "1a"), so
// no sort could be matched there.
const idKinds: Record<string, (rng: Rng, range: number) => NotificationItem["id"]> = {
  decimal: (rng, range) => {
    const value = rng.below(range);
    const form = rng.below(4);
    return form === 0 ? value : form === 1 ? String(value) : form === 2 ? `0${value}` : `00${value}`;
  },
  text: (rng, range) => `n${String.fromCharCode(97 + rng.below(3))}${rng.below(range)}`,
};

function randomItem(rng: Rng, kind: string, range: number): NotificationItem {
  const id = idKinds[kind](rng, range);
  if (rng.chance(0.3)) {
    // A partial update, as a state change or a resend may bring.
    const fields: Record<string, unknown> = { id };
    if (rng.chance(0.6)) fields.read_at = rng.chance(0.5) ? "2025-03-02T10:00:00.000Z" : null;
    if (rng.chance(0.3)) fields.archived_at = rng.chance(0.5) ? "2025-03-03T10:00:00.000Z" : null;
    if (rng.chance(0.3)) fields.title = `güncel ${rng.below(100)}`;
    return partial(fields);
  }
  return makeItem(id, {
    title: `t${rng.below(1000)}`,
    read_at: rng.chance(0.3) ? "2025-03-01T10:00:00.000Z" : null,
    archived_at: rng.chance(0.1) ? "2025-03-01T11:00:00.000Z" : null,
    category: rng.chance(0.2) ? "security" : "general",
  });
}

describe("mergeNotifications matches a full rebuild", () => {
  it.each(Object.keys(idKinds).flatMap((kind) => [1, 2, 3, 4, 5, 6, 7, 8].map((seed) => [kind, seed] as const)))(
    "%s ids, seed %i",
    (kind, seed) => {
      const rng = random(seed * 7919 + kind.length);
      // Small id ranges make clashes with listed ids, equal values and repeats in one batch common.
      const range = 4 + rng.below(60);
      let merged: NotificationItem[] = [];
      let reference: NotificationItem[] = [];
      for (let step = 0; step < 40; step++) {
        const size = rng.chance(0.6) ? 1 : rng.chance(0.5) ? 2 + rng.below(5) : rng.below(60);
        const batch = Array.from({ length: size }, () => randomItem(rng, kind, range));
        merged = mergeNotifications(merged, batch);
        reference = rebuilt(reference, batch);
        expect(merged, `step ${step}`).toEqual(reference);
        expect(summary(merged), `step ${step}`).toEqual(summary(reference));
      }
    },
  );
});

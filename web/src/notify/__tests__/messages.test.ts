import { describe, expect, it } from "vitest";
import { authMessage, parseServerMessage } from "../messages";

describe("parseServerMessage", () => {
  it.each([
    ["text that is not JSON", "{nope"],
    ["a binary frame", new ArrayBuffer(4)],
    ["JSON null", "null"],
    ["a number", "42"],
    ["a list", "[]"],
    ["an unknown type", JSON.stringify({ type: "welcome" })],
    ["a type that is not text", JSON.stringify({ type: 5 })],
    ["no type", JSON.stringify({ notification: { id: 1 } })],
    ["a notification that is not an object", JSON.stringify({ type: "notification", notification: "hi" })],
    ["a notification without an id", JSON.stringify({ type: "notification", notification: { title: "x" } })],
    ["a notification with an object id", JSON.stringify({ type: "notification", notification: { id: { n: 1 } } })],
    ["a notification with an empty id", JSON.stringify({ type: "notification", notification: { id: "" } })],
    ["a sync whose list is not a list", JSON.stringify({ type: "sync", notifications: { id: 1 } })],
    ["a signal without a topic", JSON.stringify({ type: "signal", topic: 7 })],
    ["a sync_complete without a count", JSON.stringify({ type: "sync_complete", unread_count: "3" })],
    ["a sync_complete with a negative count", JSON.stringify({ type: "sync_complete", unread_count: -1 })],
  ])("ignores %s", (_name, frame) => {
    expect(parseServerMessage(frame)).toBeNull();
  });

  it("keeps the usable items of a sync and drops the rest", () => {
    const frame = JSON.stringify({
      type: "sync",
      notifications: [null, 3, { id: [] }, { id: 4, title: "ok" }, { id: "5" }],
    });
    expect(parseServerMessage(frame)).toEqual({ type: "sync", notifications: [{ id: 4, title: "ok" }, { id: "5" }] });
  });

  it("reads a state message whose lists are absent or odd as empty", () => {
    const frame = JSON.stringify({
      type: "state",
      unread_count: "x",
      read_ids: "1",
      archived_ids: [2, null, "", "3"],
      read_all: "yes",
    });
    expect(parseServerMessage(frame)).toEqual({
      type: "state",
      unreadCount: null,
      readKeys: new Set(),
      archivedKeys: new Set(["2", "3"]),
      readAll: false,
    });
  });

  it("writes the auth message with its keys in order", () => {
    expect(authMessage("tok", "dev-1", null)).toBe(
      '{"type":"auth","access_token":"tok","device_id":"dev-1","last_notification_id":null}',
    );
  });
});

import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { Router, type Handler } from "../http/router.js";

const named = (name: string): Handler => Object.assign(() => {}, { label: name });
const label = (h: Handler) => (h as Handler & { label: string }).label;

describe("Router", () => {
  it("prefers the literal route over a parameter route, whatever the registration order", () => {
    for (const order of [0, 1]) {
      const router = new Router();
      const byId = () => router.get("/api/auth/login/approval/:id", named("poll"));
      const pending = () => router.get("/api/auth/login/approval/pending", named("pending"));
      if (order === 0) {
        byId();
        pending();
      } else {
        pending();
        byId();
      }
      const hitPending = router.match("GET", "/api/auth/login/approval/pending");
      const hitId = router.match("GET", "/api/auth/login/approval/abc123");
      assert.equal(hitPending.kind === "found" && label(hitPending.handler), "pending");
      assert.ok(hitId.kind === "found");
      assert.equal(label(hitId.handler), "poll");
      assert.deepEqual(hitId.params, { id: "abc123" });
    }
  });

  it("answers method-not-allowed with the allowed methods, and not-found otherwise", () => {
    const router = new Router().get("/api/auth/me", named("me")).post("/api/auth/logout", named("out"));
    assert.deepEqual(router.match("DELETE", "/api/auth/me"), { kind: "method-not-allowed", allowed: ["GET"] });
    assert.deepEqual(router.match("GET", "/api/auth/me/extra"), { kind: "not-found" });
    assert.deepEqual(router.match("GET", "/api/auth/me/"), { kind: "not-found" });
  });

  it("decodes parameters and rejects malformed escapes and empty segments", () => {
    const router = new Router().get("/files/:name", named("file"));
    const hit = router.match("GET", "/files/a%20b%2Fc");
    assert.ok(hit.kind === "found");
    assert.deepEqual(hit.params, { name: "a b/c" });
    assert.deepEqual(router.match("GET", "/files/%E0%A4%A"), { kind: "not-found" });
    assert.deepEqual(router.match("GET", "/files/"), { kind: "not-found" });
  });
});

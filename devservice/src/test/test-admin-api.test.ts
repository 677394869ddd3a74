import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { request, withService } from "../test-support/client.js";

describe("test control under /api/__test/", () => {
  it("answers the shuffled document with its keys unsorted at every level", async () => {
    const server = await withService();
    try {
      const text = await (await request(server.app, "GET", "/api/__test/shuffled")).text();
      // Parsed objects list their keys in the text's order (none is index-like).
      const keysInOrder: string[][] = [];
      const walk = (value: unknown): void => {
        if (Array.isArray(value)) value.forEach(walk);
        else if (value && typeof value === "object") {
          keysInOrder.push(Object.keys(value));
          Object.values(value).forEach(walk);
        }
      };
      walk(JSON.parse(text));
      const unsorted = keysInOrder.filter((keys) => keys.join("\0") !== [...keys].sort().join("\0"));
      assert.ok(unsorted.length >= 4, `unsorted objects: ${JSON.stringify(unsorted)}`);
      assert.ok(!/"\d+":/.test(text), "no index-like keys");
    } finally {
      await server.close();
    }
  });

  it("redirects to the address it is given", async () => {
    const server = await withService();
    try {
      const to = "http://127.0.0.1:9/elsewhere?x=1";
      const res = await request(server.app, "GET", `/api/__test/redirect?to=${encodeURIComponent(to)}`);
      assert.equal(res.status, 302);
      assert.equal(res.headers.get("location"), to);
      const missing = await request(server.app, "GET", "/api/__test/redirect");
      assert.equal(missing.status, 400);
    } finally {
      await server.close();
    }
  });

  it("is not served unless the service was started with the test control", async () => {
    const plain = await withService({ testAdmin: false });
    try {
      for (const path of ["/api/__test/shuffled", "/api/__test/redirect?to=/api/health"]) {
        const res = await request(plain.app, "GET", path);
        assert.equal(res.status, 404, path);
      }
    } finally {
      await plain.close();
    }
  });
});

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { LegalDocument } from "@velto/wire";
import type { Service } from "../server.js";
import { AppClient, withService } from "../test-support/client.js";

let server: Service;
before(async () => {
  server = await withService({ testAdmin: false });
});
after(() => server.close());

/** The members the app's document overlay reads, and nothing it would trip on. */
function assertDocument(value: unknown): asserts value is LegalDocument {
  const doc = value as LegalDocument;
  assert.equal(typeof doc.title, "string");
  assert.ok(doc.updatedAt === undefined || typeof doc.updatedAt === "string", "updatedAt is a text or absent");
  assert.ok(Array.isArray(doc.sections) && doc.sections.length >= 3, "several sections");
  const headings = doc.sections.map((s) => s.heading);
  assert.equal(new Set(headings).size, headings.length, `headings are unique: ${headings.join(" | ")}`);
  for (const section of doc.sections) {
    assert.ok(section.heading.trim() !== "", "a heading is not empty");
    assert.ok(Array.isArray(section.body) && section.body.length > 0, `${section.heading} has paragraphs`);
    for (const paragraph of section.body)
      assert.ok(typeof paragraph === "string" && paragraph.trim() !== "", `${section.heading}: empty paragraph`);
  }
}

describe("legal texts", () => {
  it("both texts answer without a session, in Turkish, with the update date only where one is set", async () => {
    const cases: [string, string, string | undefined][] = [
      ["kvkk", "Kişisel Verilerin Korunması", "12 Kasım 2026"],
      ["aydinlatma", "Aydınlatma Metni", undefined],
    ];
    for (const [name, title, updatedAt] of cases) {
      const app = new AppClient(server.app);
      const res = await app.get(`/api/legal/${name}`);
      assert.equal(res.status, 200, name);
      assert.deepEqual(res.setCookies, [], `${name} starts no session`);
      assertDocument(res.body);
      assert.equal(res.body.title, title);
      assert.equal(res.body.updatedAt, updatedAt, name);
      assert.equal(
        "updatedAt" in res.body,
        updatedAt !== undefined,
        `${name}: no updatedAt member when there is no date`,
      );
    }
  });

  it("a text the service does not publish is a 404 with the usual error body", async () => {
    const app = new AppClient(server.app);
    const cases: [string, number, string][] = [
      ["/api/legal/gizlilik", 404, "DOCUMENT_NOT_FOUND"],
      // Names are exact: the app asks in lower case.
      ["/api/legal/KVKK", 404, "DOCUMENT_NOT_FOUND"],
      ["/api/legal/constructor", 404, "DOCUMENT_NOT_FOUND"],
      ["/api/legal", 404, "NOT_FOUND"],
      ["/api/legal/kvkk/ek", 404, "NOT_FOUND"],
    ];
    for (const [path, status, code] of cases) {
      const res = await app.get(path);
      assert.equal(res.status, status, path);
      assert.equal((res.body as { error: string }).error, code, path);
    }
    assert.deepEqual((await app.get("/api/legal/gizlilik")).body, {
      error: "DOCUMENT_NOT_FOUND",
      message: "Metin bulunamadı.",
    });
  });
});

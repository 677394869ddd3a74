import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { Service } from "../server.js";
import { IHSAN, request, withService, ZEYNEP } from "../test-support/client.js";

// End-to-end tests drive the service through these controls; a wrong body must say what is wrong, as it always has.
const NOT_JSON = { error: "INVALID_REQUEST", message: "İstek gövdesi geçerli JSON değil." };
const NOT_OBJECT = { error: "INVALID_REQUEST", message: "İstek gövdesi bir JSON nesnesi olmalı." };
const invalid = (message: string) => ({ error: "INVALID_REQUEST", message });
const NO_ADDRESS = invalid("address gerekli.");
const NO_ACCOUNT = { error: "ACCOUNT_NOT_FOUND" };
const NOBODY = "nobody@velto.example";
const me = IHSAN.address;

type Case = [label: string, body: unknown, status: number, answer: object];

/** The control routes that look an account up first, with their faults in the order each checks them. */
const ROUTES: [method: string, path: string, own: Case[]][] = [
  ["POST", "/__test/sessions/end", []],
  ["POST", "/__test/hostile", []],
  ["DELETE", "/__test/hostile", []],
  [
    "POST",
    "/__test/hostile/answer",
    [
      [
        "relative path",
        { address: me, method: "GET", path: "x", answer: 1 },
        400,
        invalid("method, path ve answer gerekli."),
      ],
      ["no answer", { address: me, method: "GET", path: "/a" }, 400, invalid("method, path ve answer gerekli.")],
      [
        "number method",
        { address: me, method: 1, path: "/a", answer: 1 },
        400,
        invalid("method, path ve answer gerekli."),
      ],
      ["account before the rest", { address: NOBODY, method: 1 }, 404, NO_ACCOUNT],
    ],
  ],
  [
    "POST",
    "/__test/notify/add",
    [
      ["no count", { address: me }, 400, invalid("count 1 ile 10000 arasında bir tam sayı olmalı.")],
      ["zero", { address: me, count: 0 }, 400, invalid("count 1 ile 10000 arasında bir tam sayı olmalı.")],
      ["text count", { address: me, count: "5" }, 400, invalid("count 1 ile 10000 arasında bir tam sayı olmalı.")],
      ["fraction", { address: me, count: 1.5 }, 400, invalid("count 1 ile 10000 arasında bir tam sayı olmalı.")],
      ["too many", { address: me, count: 10001 }, 400, invalid("count 1 ile 10000 arasında bir tam sayı olmalı.")],
      ["number title", { address: me, count: 1, title: 5 }, 400, invalid("title metin olmalı.")],
      [
        "count before title",
        { address: me, count: 0, title: 5 },
        400,
        invalid("count 1 ile 10000 arasında bir tam sayı olmalı."),
      ],
      ["account before count", { address: NOBODY, count: 0 }, 404, NO_ACCOUNT],
    ],
  ],
  [
    "POST",
    "/__test/notify/raw",
    [
      ["no frame", { address: me }, 400, invalid("frame metin olmalı.")],
      ["object frame", { address: me, frame: {} }, 400, invalid("frame metin olmalı.")],
    ],
  ],
  [
    "POST",
    "/__test/notify/signal",
    [
      ["no topic", { address: me }, 400, invalid("topic gerekli.")],
      ["null topic", { address: me, topic: null }, 400, invalid("topic gerekli.")],
    ],
  ],
  [
    "POST",
    "/__test/notify/state",
    [
      ["text ids", { address: me, read_ids: "1" }, 400, invalid("read_ids bir kimlik listesi olmalı.")],
      ["null ids", { address: me, read_ids: null }, 400, invalid("read_ids bir kimlik listesi olmalı.")],
      ["zero id", { address: me, read_ids: [0] }, 400, invalid("read_ids bir kimlik listesi olmalı.")],
      ["fraction id", { address: me, archived_ids: [1.5] }, 400, invalid("archived_ids bir kimlik listesi olmalı.")],
      ["text read_all", { address: me, read_all: "true" }, 400, invalid("read_all true ya da false olmalı.")],
      [
        "read before archived before read_all",
        { address: me, read_all: 1, archived_ids: "x", read_ids: "x" },
        400,
        invalid("read_ids bir kimlik listesi olmalı."),
      ],
    ],
  ],
  [
    "POST",
    "/__test/notify/close",
    [
      ["no code", { address: me }, 400, invalid("code 1000, 1001 ya da 3000–4999 olmalı.")],
      ["protocol code", { address: me, code: 1002 }, 400, invalid("code 1000, 1001 ya da 3000–4999 olmalı.")],
      ["below the range", { address: me, code: 2999 }, 400, invalid("code 1000, 1001 ya da 3000–4999 olmalı.")],
      ["above the range", { address: me, code: 5000 }, 400, invalid("code 1000, 1001 ya da 3000–4999 olmalı.")],
      ["text code", { address: me, code: "1000" }, 400, invalid("code 1000, 1001 ya da 3000–4999 olmalı.")],
      ["number reason", { address: me, code: 1000, reason: 5 }, 400, invalid("reason metin olmalı.")],
      ["null reason", { address: me, code: 4000, reason: null }, 400, invalid("reason metin olmalı.")],
    ],
  ],
  ["POST", "/__test/notify/expire-tokens", []],
  [
    "POST",
    "/__test/mail/deliver",
    [
      ["zero", { address: me, count: 0 }, 400, invalid("count 1 ile 1000 arasında bir tam sayı olmalı.")],
      ["text count", { address: me, count: "1" }, 400, invalid("count 1 ile 1000 arasında bir tam sayı olmalı.")],
      ["too many", { address: me, count: 1001 }, 400, invalid("count 1 ile 1000 arasında bir tam sayı olmalı.")],
    ],
  ],
  [
    "POST",
    "/__test/mail/block",
    [
      ["no sender", { address: me }, 400, invalid("sender gerekli.")],
      ["blank sender", { address: me, sender: " \t" }, 400, invalid("sender gerekli.")],
      ["number sender", { address: me, sender: 5 }, 400, invalid("sender gerekli.")],
    ],
  ],
  [
    "POST",
    "/__test/mail/fill",
    [
      ["no folder", { address: me, count: 1 }, 400, invalid("folder INBOX, SPAM, TRASH ya da SENT olmalı.")],
      [
        "lower case folder",
        { address: me, folder: "sent", count: 1 },
        400,
        invalid("folder INBOX, SPAM, TRASH ya da SENT olmalı."),
      ],
      ["no count", { address: me, folder: "SENT" }, 400, invalid("count 1 ile 10000 arasında bir tam sayı olmalı.")],
      [
        "null count",
        { address: me, folder: "SENT", count: null },
        400,
        invalid("count 1 ile 10000 arasında bir tam sayı olmalı."),
      ],
      ["null subject", { address: me, folder: "SENT", count: 1, subject: null }, 400, invalid("subject metin olmalı.")],
      [
        "text read",
        { address: me, folder: "INBOX", count: 1, read: "yes" },
        400,
        invalid("read true ya da false olmalı."),
      ],
      [
        "folder first",
        { address: me, folder: 1, count: 0, subject: 1, read: 1 },
        400,
        invalid("folder INBOX, SPAM, TRASH ya da SENT olmalı."),
      ],
      [
        "count before subject",
        { address: me, folder: "SENT", count: 0, subject: 1, read: 1 },
        400,
        invalid("count 1 ile 10000 arasında bir tam sayı olmalı."),
      ],
      [
        "subject before read",
        { address: me, folder: "SENT", count: 1, subject: 1, read: 1 },
        400,
        invalid("subject metin olmalı."),
      ],
    ],
  ],
  [
    "POST",
    "/__test/mail/receive",
    [
      ["sent folder", { address: me, folder: "SENT" }, 400, invalid("folder INBOX, SPAM ya da TRASH olmalı.")],
      ["null folder", { address: me, folder: null }, 400, invalid("folder INBOX, SPAM ya da TRASH olmalı.")],
      ["text announce", { address: me, announce: "true" }, 400, invalid("announce true ya da false olmalı.")],
      ["null from", { address: me, from: null }, 400, invalid("from metin olmalı.")],
      ["number subject", { address: me, subject: 1 }, 400, invalid("subject metin olmalı.")],
      ["number body", { address: me, body: 1 }, 400, invalid("body metin olmalı.")],
      ["attachments not a list", { address: me, attachments: {} }, 400, invalid("attachments bir liste olmalı.")],
      ["null attachments", { address: me, attachments: null }, 400, invalid("attachments bir liste olmalı.")],
      [
        "attachment without size",
        { address: me, attachments: [{ filename: "a" }] },
        400,
        invalid("Her ek {filename, size, contentType?, seed?} olmalı."),
      ],
      [
        "attachment of text",
        { address: me, attachments: ["a"] },
        400,
        invalid("Her ek {filename, size, contentType?, seed?} olmalı."),
      ],
      [
        "folder, announce, from, subject, body, attachments",
        { address: me, attachments: 1, body: 1, subject: 1, from: 1, announce: 1, folder: 1 },
        400,
        invalid("folder INBOX, SPAM ya da TRASH olmalı."),
      ],
      [
        "announce before from",
        { address: me, attachments: 1, body: 1, subject: 1, from: 1, announce: 1 },
        400,
        invalid("announce true ya da false olmalı."),
      ],
      [
        "from before subject",
        { address: me, attachments: 1, body: 1, subject: 1, from: 1 },
        400,
        invalid("from metin olmalı."),
      ],
      [
        "subject before body",
        { address: me, attachments: 1, body: 1, subject: 1 },
        400,
        invalid("subject metin olmalı."),
      ],
      ["body before attachments", { address: me, attachments: 1, body: 1 }, 400, invalid("body metin olmalı.")],
    ],
  ],
  [
    "POST",
    "/__test/password-resets",
    [
      ["number ip", { address: me, ip: 1 }, 400, invalid("ip metin olmalı.")],
      ["number device name", { address: me, deviceName: 1 }, 400, invalid("deviceName metin olmalı.")],
      ["ip before device name", { address: me, deviceName: 1, ip: [] }, 400, invalid("ip metin olmalı.")],
    ],
  ],
  [
    "POST",
    "/__test/velto-os/crash-reports",
    [
      ["number title", { address: me, title: 1 }, 400, invalid("title metin olmalı.")],
      ["number cpu", { address: me, cpu: 1 }, 400, invalid("cpu metin olmalı.")],
      [
        "title, kind, device name, version, cpu, log",
        { address: me, log: 1, cpu: 1, version: 1, deviceName: 1, kind: 1, title: 1 },
        400,
        invalid("title metin olmalı."),
      ],
      [
        "kind before device name",
        { address: me, log: 1, cpu: 1, version: 1, deviceName: 1, kind: 1 },
        400,
        invalid("kind metin olmalı."),
      ],
      [
        "device name before version",
        { address: me, log: 1, cpu: 1, version: 1, deviceName: 1 },
        400,
        invalid("deviceName metin olmalı."),
      ],
      ["version before cpu", { address: me, log: 1, cpu: 1, version: 1 }, 400, invalid("version metin olmalı.")],
      ["cpu before log", { address: me, log: 1, cpu: 1 }, 400, invalid("cpu metin olmalı.")],
      ["object log", { address: me, log: {} }, 400, invalid("log metin olmalı.")],
    ],
  ],
  [
    "POST",
    "/__test/velto-os/boards/20/password",
    [
      ["number password", { address: ZEYNEP.address, password: 1 }, 400, invalid("password metin olmalı.")],
      ["account before board", { address: NOBODY, password: 1 }, 404, NO_ACCOUNT],
    ],
  ],
  [
    "POST",
    "/__test/velto-os/boards/999999/password",
    [["board before password", { address: me, password: 1 }, 404, { error: "BOARD_NOT_FOUND" }]],
  ],
  [
    "POST",
    "/__test/avatar",
    [
      ["number type", { address: me, type: 1, size: 100 }, 400, invalid("type metin olmalı.")],
      ["gif type", { address: me, type: "gif", size: 100 }, 400, invalid("type jpeg ya da png olmalı.")],
      ["no size", { address: me }, 400, invalid("size 4…67108864 arası bir tamsayı olmalı.")],
      [
        "text size",
        { address: me, type: "png", size: "100" },
        400,
        invalid("size 8…67108864 arası bir tamsayı olmalı."),
      ],
      ["type before size", { address: me, type: 1 }, 400, invalid("type metin olmalı.")],
    ],
  ],
];

/** Control routes without an account, and their own faults. */
const PLAIN_ROUTES: [method: string, path: string, own: Case[]][] = [
  [
    "POST",
    "/__test/notify/enabled",
    [
      ["nothing", {}, 400, invalid("enabled true ya da false olmalı.")],
      ["text", { enabled: "false" }, 400, invalid("enabled true ya da false olmalı.")],
    ],
  ],
  [
    "POST",
    "/__test/velto-os/agent/pair",
    [
      ["number token", { token: 1 }, 400, invalid("token metin olmalı.")],
      ["unknown token", { token: null }, 404, { error: "AGENT_TOKEN_NOT_FOUND" }],
    ],
  ],
  [
    "POST",
    "/__test/mail/sends",
    [
      ["nothing", {}, 400, invalid("hold true ya da false olmalı.")],
      ["number", { hold: 1 }, 400, invalid("hold true ya da false olmalı.")],
    ],
  ],
  [
    "POST",
    "/__test/update",
    [
      [
        "nothing",
        {},
        400,
        invalid("mode şunlardan biri olmalı: none, newer, older, bad-signature, other-key, truncated, endless."),
      ],
      [
        "unknown mode",
        { mode: "x" },
        400,
        invalid("mode şunlardan biri olmalı: none, newer, older, bad-signature, other-key, truncated, endless."),
      ],
      ["number version", { mode: "newer", version: 1 }, 400, invalid("version metin olmalı.")],
      ["number package", { mode: "newer", packagePath: 1 }, 400, invalid("packagePath metin olmalı.")],
      ["number key", { mode: "newer", signingKey: 1 }, 400, invalid("signingKey metin olmalı.")],
      ["number comment", { mode: "newer", trustedComment: 1 }, 400, invalid("trustedComment metin olmalı.")],
      ["version first", { mode: "newer", trustedComment: 1, version: 1 }, 400, invalid("version metin olmalı.")],
      [
        "mode first",
        { mode: null, version: 1 },
        400,
        invalid("mode şunlardan biri olmalı: none, newer, older, bad-signature, other-key, truncated, endless."),
      ],
    ],
  ],
];

const ADDRESS_FAULTS: Case[] = [
  ["no address", {}, 400, NO_ADDRESS],
  ["number address", { address: 5 }, 400, NO_ADDRESS],
  ["null address", { address: null }, 400, NO_ADDRESS],
  ["unknown account", { address: NOBODY }, 404, NO_ACCOUNT],
];

const SHAPE_FAULTS: [label: string, text: string | undefined, answer: object][] = [
  ["not JSON", "{", NOT_JSON],
  ["empty body", undefined, NOT_OBJECT],
  ["null", "null", NOT_OBJECT],
  ["array", "[]", NOT_OBJECT],
];

describe("test control bodies", () => {
  let service: Service;
  before(async () => {
    service = await withService({ testAdmin: true });
  });
  after(() => service.close());

  it("answer each kind of bad body with the control's status and text", async () => {
    const table: [string, string, string, string | undefined, number, object][] = [];
    for (const [routes, common] of [
      [ROUTES, ADDRESS_FAULTS],
      [PLAIN_ROUTES, []],
    ] as const) {
      for (const [method, path, own] of routes) {
        for (const [label, text, answer] of SHAPE_FAULTS) table.push([label, method, path, text, 400, answer]);
        for (const [label, body, status, answer] of [...common, ...own])
          table.push([label, method, path, JSON.stringify(body), status, answer]);
      }
    }
    for (const [label, method, path, text, status, answer] of table) {
      const res = await request(service.app, method, path, { body: text });
      const what = `${method} ${path}: ${label}`;
      assert.equal(res.status, status, what);
      assert.equal(res.headers.get("content-type"), "application/json; charset=utf-8", what);
      assert.equal(await res.text(), JSON.stringify(answer), what);
    }
  });
});

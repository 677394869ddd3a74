import { Type, type Static, type TSchema } from "@sinclair/typebox";
import { ReceivedFolder } from "@velto/wire";
import type { FastifyRequest } from "fastify";
import { bodyOf, refuseMembers, type MemberFaults } from "../http/body.js";
import { HttpError } from "../http/json.js";
import type { Account } from "../store/auth-records.js";
import type { Store } from "../store/store.js";
import { UPDATE_MODES } from "./update.js";

// The bodies of the test controls (--test-admin only). The end-to-end tests
// send them, never the page, so they live here rather than in @velto/wire.

const Address = Type.String();
const Flag = Type.Boolean();
/** A notification id as the live socket's clients send it back: a positive integer or its decimal text. */
const NotificationId = Type.Union([
  Type.Integer({ minimum: 1, maximum: Number.MAX_SAFE_INTEGER }),
  Type.String({ pattern: "^[1-9]\\d{0,15}$" }),
]);
const count = (max: number) => Type.Integer({ minimum: 1, maximum: max });

/** Most mail one deliver request may add. */
export const MAX_DELIVER = 1000;
/** Most messages one fill request may add (enough for long-list benchmarks). */
export const MAX_FILL = 10000;
/** Most notifications one request may add without pushing them. */
export const MAX_ADD = 10000;

export const AccountBody = Type.Object({ address: Address });

export const HostileAnswerBody = Type.Object({
  address: Address,
  method: Type.String(),
  path: Type.String({ pattern: "^/" }),
  answer: Type.Unknown(),
});

export const NotifyAddBody = Type.Object({
  address: Address,
  count: count(MAX_ADD),
  title: Type.Optional(Type.Union([Type.String(), Type.Null()])),
});

export const NotifyRawBody = Type.Object({ address: Address, frame: Type.String() });

export const NotifySignalBody = Type.Object({ address: Address, topic: Type.String() });

export const NotifyStateBody = Type.Object({
  address: Address,
  read_ids: Type.Optional(Type.Array(NotificationId)),
  archived_ids: Type.Optional(Type.Array(NotificationId)),
  read_all: Type.Optional(Flag),
});

/** Close codes a server may send: normal, going away, and the application range. */
export const NotifyCloseBody = Type.Object({
  address: Address,
  code: Type.Union([Type.Literal(1000), Type.Literal(1001), Type.Integer({ minimum: 3000, maximum: 4999 })]),
  reason: Type.Optional(Type.String()),
});

export const NotifyEnabledBody = Type.Object({ enabled: Flag });

/** What new live connections get stuck on: nothing, the WebSocket upgrade, or the answer to "auth". */
export const HANDSHAKE_HOLDS = ["none", "upgrade", "auth"] as const;
export const NotifyHoldBody = Type.Object({
  handshake: Type.Union(HANDSHAKE_HOLDS.map((hold) => Type.Literal(hold))),
});

/** A null count is one message, as a missing one. */
export const MailDeliverBody = Type.Object({
  address: Address,
  count: Type.Optional(Type.Union([count(MAX_DELIVER), Type.Null()])),
});

export const MailBlockBody = Type.Object({ address: Address, sender: Type.String({ pattern: "\\S" }) });

export const MailSendsBody = Type.Object({ hold: Flag });

export const MailFillBody = Type.Object({
  address: Address,
  folder: Type.Union([ReceivedFolder, Type.Literal("SENT")]),
  count: count(MAX_FILL),
  subject: Type.Optional(Type.String()),
  read: Type.Optional(Flag),
});

/** Each attachment is {filename, size, contentType?, seed?}; the route judges them, with a text of its own. */
export const MailReceiveBody = Type.Object({
  address: Address,
  folder: Type.Optional(ReceivedFolder),
  announce: Type.Optional(Flag),
  from: Type.Optional(Type.String()),
  subject: Type.Optional(Type.String()),
  body: Type.Optional(Type.String()),
  attachments: Type.Optional(Type.Array(Type.Unknown())),
});

/** Text, where null stands for the default as a missing member does. */
const TextOrDefault = Type.Optional(Type.Union([Type.String(), Type.Null()]));

export const PasswordResetBody = Type.Object({ address: Address, ip: TextOrDefault, deviceName: TextOrDefault });

export const CrashReportBody = Type.Object({
  address: Address,
  title: TextOrDefault,
  kind: TextOrDefault,
  deviceName: TextOrDefault,
  version: TextOrDefault,
  cpu: TextOrDefault,
  log: TextOrDefault,
});

/** A null password clears the board's; a missing one is empty. */
export const BoardPasswordBody = Type.Object({ address: Address, password: TextOrDefault });

/** The size's bounds depend on the type, so the route judges it. */
export const AvatarBody = Type.Object({ address: Address, type: TextOrDefault, size: Type.Optional(Type.Unknown()) });

export const AgentPairBody = Type.Object({ token: TextOrDefault });

export const UpdateControlBody = Type.Object({
  mode: Type.Union(UPDATE_MODES.map((mode) => Type.Literal(mode))),
  version: Type.Optional(Type.String()),
  packagePath: Type.Optional(Type.String()),
  signingKey: Type.Optional(Type.String()),
  trustedComment: Type.Optional(Type.String()),
});

export const invalid = (message: string) => () => new HttpError(400, "INVALID_REQUEST", message);
export const notText = (key: string) => [key, invalid(`${key} metin olmalı.`)] as const;

/**
 * The body of a control that acts on an account, and that account: the
 * address is checked and looked up before the other members' faults answer.
 * Members in `later` are the route's to refuse, after checks of its own.
 */
export function accountBody<S extends TSchema>(
  store: Store,
  request: FastifyRequest,
  schema: S,
  faults: MemberFaults = [],
  later: readonly string[] = [],
): { body: Static<S>; account: Account } {
  later = [...faults.map(([member]) => member), ...later];
  const body = bodyOf(request, schema, [["address", invalid("address gerekli.")]], later);
  const account = store.auth.account((body as { address: string }).address);
  if (!account) throw new HttpError(404, "ACCOUNT_NOT_FOUND");
  refuseMembers(request, faults);
  return { body, account };
}

import { render } from "@testing-library/react";
import type { ReactElement } from "react";
import { describe, expect, it, vi } from "vitest";
import { AgentDevicesCard } from "../../agent/AgentDevicesCard";
import type { OsStatus } from "../../agent/agentTypes";
import { DeviceRow } from "../../devices/DeviceRow";
import type { Device } from "../../devices/deviceTypes";
import { BlockedSendersDialog } from "../../mail/BlockedSendersDialog";
import { MailReader } from "../../mail/MailReader";
import type { BlockedSender, MailDetail } from "../../mail/mailTypes";
import type { Mailbox } from "../../mail/useMailbox";
import { asList, asRecords, asText, recordsWithIds } from "../serviceText";

const IMG = '<img src=x onerror="window.__pwned=1">';
// Values of the wrong type where the service should send a text.
const OBJECT = { html: IMG };
const LIST = [IMG];

describe("asText", () => {
  it.each([
    [IMG, IMG],
    [42, "42"],
    [false, "false"],
    [null, ""],
    [undefined, ""],
    [OBJECT, ""],
    [LIST, ""],
  ])("shows %j as %j", (value, text) => {
    expect(asText(value)).toBe(text);
  });
});

describe("asList and asRecords", () => {
  it.each([
    [[1, "a", null], [1, "a", null], []],
    [[null, OBJECT, 7, IMG, LIST, undefined], [null, OBJECT, 7, IMG, LIST, undefined], [OBJECT]],
    [{ 0: OBJECT, length: 1 }, [], []],
    [IMG, [], []],
    [null, [], []],
    [undefined, [], []],
  ])("take %j as the list %j and the records %j", (value, list, records) => {
    expect(asList(value)).toEqual(list);
    expect(asRecords(value)).toEqual(records);
  });
});

describe("recordsWithIds", () => {
  it.each<[string, unknown[], unknown[]]>([
    ["an inbox with a list, a boolean, a null id and no id", [[], true, { id: null }, {}], []],
    ["blocked senders as a list and an empty object", [[], {}], []],
    [
      "ids of the wrong type",
      [{ id: "" }, { id: OBJECT }, { id: LIST }, { id: true }, { id: NaN }, { id: Infinity }, { id: undefined }],
      [],
    ],
    ["a list that carries an id member", [Object.assign([1], { id: 5 })], []],
    [
      "text and number ids, with whatever else they hold",
      [null, { id: "m1", subject: OBJECT }, 7, { id: 0 }, IMG, { id: 42, extra: LIST }],
      [{ id: "m1", subject: OBJECT }, { id: 0 }, { id: 42, extra: LIST }],
    ],
  ])("keeps only records with a usable id: %s", (_name, items, kept) => {
    expect(recordsWithIds(items)).toEqual(kept);
  });

  it.each([[{ 0: { id: 1 }, length: 1 }], [{ id: 1 }], [IMG], [null], [undefined]])(
    "takes %j, which is no list, as none",
    (value) => {
      expect(recordsWithIds(value)).toEqual([]);
    },
  );
});

const noop = () => {};
const mailbox = (openMessage: unknown) =>
  ({
    openMessage,
    folder: "INBOX",
    toggleFlag: vi.fn(),
    move: vi.fn(),
    remove: vi.fn(),
    download: vi.fn(),
  }) as unknown as Mailbox;

// Each screen gets one record whose texts are markup and one whose texts are of the wrong type.
const SCREENS: [string, ReactElement][] = [
  [
    "the agent's devices",
    <AgentDevicesCard
      status={
        {
          devices: [
            { id: 7, deviceName: IMG, osName: IMG, agentPaired: true, lastAgentSeenAt: null },
            { id: OBJECT, deviceName: OBJECT, osName: OBJECT, agentPaired: false, lastAgentSeenAt: LIST },
          ],
          recentActivity: [],
        } as unknown as OsStatus
      }
      tokens={new Map()}
      tokenBusyId={null}
      onIssueToken={noop}
    />,
  ],
  [
    "a device row",
    <div>
      <DeviceRow
        device={{ id: 1, deviceName: IMG, lastSeenAt: "x" } as unknown as Device}
        draftText={null}
        busy={false}
        onStartRename={noop}
        onEditRename={noop}
        onSaveRename={noop}
        onCancelRename={noop}
        onToggleRole={noop}
        onRemove={noop}
      />
      <DeviceRow
        device={{ id: OBJECT, deviceName: OBJECT, lastSeenAt: LIST, lastSeenIp: OBJECT } as unknown as Device}
        draftText={null}
        busy={false}
        onStartRename={noop}
        onEditRename={noop}
        onSaveRename={noop}
        onCancelRename={noop}
        onToggleRole={noop}
        onRemove={noop}
      />
    </div>,
  ],
  [
    "the blocked senders",
    <BlockedSendersDialog
      blocked={
        [
          { id: "1", eveltoAddress: IMG },
          { id: OBJECT, eveltoAddress: OBJECT },
        ] as unknown as BlockedSender[]
      }
      onUnblock={noop}
      onClose={noop}
    />,
  ],
  [
    "an open mail",
    <MailReader
      mail={mailbox({
        id: "1",
        from: IMG,
        subject: IMG,
        body: IMG,
        sentAt: OBJECT,
        attachments: [{ id: 1, filename: IMG, sizeBytes: 3 }, null, { id: 2, filename: OBJECT, sizeBytes: OBJECT }],
      } as unknown as MailDetail)}
    />,
  ],
  [
    "an open mail of the wrong shape",
    <div>
      <span>{IMG}</span>
      <MailReader
        mail={mailbox({ id: OBJECT, from: OBJECT, subject: OBJECT, body: LIST, sentAt: null, attachments: IMG })}
      />
    </div>,
  ],
];

describe("screens with hostile service values", () => {
  it.each(SCREENS)("%s renders, with the markup as text", (_name, screen) => {
    render(screen);
    // Dialogs render into the document's body, outside the container.
    expect(document.body.textContent).toContain("<img src=x");
    expect(document.body.querySelector("img")).toBeNull();
    // Dates of the wrong type show as nothing, not as an object or a moment of 1970.
    expect(document.body.textContent).not.toContain("[object");
    expect(document.body.textContent).not.toContain("1970");
  });
});

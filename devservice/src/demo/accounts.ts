import type { Account } from "../store/auth-records.js";

/** Demo data only: these passwords are published in the README. An account
 * as stored, with the plain password in place of its hash. */
export type DemoAccount = Omit<Account, "passwordHash"> & { password: string };

export interface DemoDevice {
  accountAddress: string;
  deviceName: string;
  isApprovalDevice: boolean;
  createdAt: string;
  lastSeenAt: string;
  lastSeenIp: string | null;
}

/**
 * İhsan has no approval device, so any new device signs in at once.
 * Zeynep's phone is her approval device, so a new device must be approved.
 */
export const DEMO_ACCOUNTS: readonly DemoAccount[] = [
  {
    eveltoAddress: "ihsan@velto.example",
    username: "ihsan",
    displayName: "İhsan Yılmaz",
    password: "Velto-Demo-2024",
    eKimlik: "EK-5820-1147-39",
    accountType: "BIREYSEL",
    locale: "tr",
    createdAt: "2023-03-14T09:21:00Z",
    avatarUrl: null,
    linkedIdentities: [
      { eveltoAddress: "ihsan.okul@velto.example", accountType: "OGRENCI", eKimlik: "EK-5820-1147-40" },
      { eveltoAddress: "yilmaz.aile@velto.example", accountType: "AILE", eKimlik: "EK-5820-2231-08" },
    ],
    studentProfile: null,
  },
  {
    eveltoAddress: "zeynep@velto.example",
    username: "zeynep",
    displayName: "Zeynep Demir",
    password: "Velto-Onay-2024",
    eKimlik: "EK-7314-0926-55",
    accountType: "OGRENCI",
    locale: "tr",
    createdAt: "2024-09-02T07:45:00Z",
    avatarUrl: null,
    linkedIdentities: [],
    studentProfile: { schoolName: "Kadıköy Anadolu Lisesi", gradeLevel: "11. Sınıf" },
  },
];

export const DEMO_DEVICES: readonly DemoDevice[] = [
  {
    accountAddress: "ihsan@velto.example",
    deviceName: "İhsan'ın Telefonu",
    isApprovalDevice: false,
    createdAt: "2023-03-14T09:25:00Z",
    lastSeenAt: "2025-01-10T18:02:00Z",
    lastSeenIp: "85.105.44.12",
  },
  {
    accountAddress: "ihsan@velto.example",
    deviceName: "Ofis Masaüstü",
    isApprovalDevice: false,
    createdAt: "2024-02-01T08:10:00Z",
    lastSeenAt: "2025-01-09T16:40:00Z",
    lastSeenIp: null,
  },
  {
    accountAddress: "zeynep@velto.example",
    deviceName: "Zeynep'in Telefonu",
    isApprovalDevice: true,
    createdAt: "2024-09-02T07:50:00Z",
    lastSeenAt: "2025-01-10T20:15:00Z",
    lastSeenIp: "78.186.201.7",
  },
];

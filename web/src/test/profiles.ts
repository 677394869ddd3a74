import type { Me } from "../lib/types";

/** A signed-in profile for tests; override what a test is about. */
export function makeProfile(
  overrides: { address?: string; avatarUrl?: string | null; deviceName?: string; isApprovalDevice?: boolean } = {},
): Me {
  return {
    current: {
      eveltoAddress: overrides.address ?? "ihsan@velto.example",
      eKimlik: "12345678901",
      accountType: "STANDARD",
      locale: "tr",
      createdAt: "2024-03-01T10:00:00Z",
      avatarUrl: overrides.avatarUrl ?? null,
    },
    device: {
      deviceName: overrides.deviceName ?? "Çalışma Masası",
      isApprovalDevice: overrides.isApprovalDevice ?? false,
    },
    linkedIdentities: [],
    studentProfile: null,
  };
}

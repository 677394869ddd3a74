/** Unread mail in each demo account's inbox at the start (demo data only). */
export const DEMO_UNREAD_MAIL: readonly [string, number][] = [
  ["ihsan@velto.example", 3],
  ["zeynep@velto.example", 5],
];

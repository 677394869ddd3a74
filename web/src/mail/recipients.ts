/** Addresses in the order typed, duplicates kept; commas, semicolons and white space separate. */
export function splitRecipients(text: string): string[] {
  return text
    .split(/[,;\s]+/)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "");
}

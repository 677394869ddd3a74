export const REMEMBER_ME_KEY = "velto.rememberMe";

/** Ticked unless the last sign-in explicitly chose not to be remembered. */
export function readRememberMe(): boolean {
  try {
    return localStorage.getItem(REMEMBER_ME_KEY) !== "0";
  } catch {
    return true;
  }
}

export function storeRememberMe(remember: boolean): void {
  try {
    localStorage.setItem(REMEMBER_ME_KEY, remember ? "1" : "0");
  } catch {
    // Storage can be unavailable; the back end still gets the choice for this sign-in.
  }
}

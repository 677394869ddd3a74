import { errorText } from "./errorText";

/** How a view shows one of its service calls: which item is busy, how it reloads, where a failure goes. */
export interface BusyCallView<K> {
  setBusy: (key: K | null) => void;
  reload: () => Promise<void>;
  setError: (text: string) => void;
}

/**
 * Marks `key` busy while `call` runs; once it succeeded the view reloads (not
 * waited for), a failure shows as `errorText(err, failText)`. The mark is
 * cleared either way.
 */
export async function runBusyCall<K>(
  view: BusyCallView<K>,
  key: K,
  failText: string,
  call: () => Promise<unknown>,
): Promise<void> {
  view.setBusy(key);
  try {
    await call();
    void view.reload();
  } catch (err) {
    view.setError(errorText(err, failText));
  } finally {
    view.setBusy(null);
  }
}

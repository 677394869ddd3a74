import { useSyncExternalStore } from "react";
import { createListenerSet } from "../lib/listenerSet";

const pictures = new Map<string, string>();
const changes = createListenerSet<void>();

/** Profile pictures of this window, by URL, as data URLs; filled once, never evicted. */
export const avatarCache = {
  get: (url: string): string | undefined => pictures.get(url),
  has: (url: string): boolean => pictures.has(url),
  set(url: string, dataUrl: string): void {
    pictures.set(url, dataUrl);
    changes.emit();
  },
  clear(): void {
    pictures.clear();
    changes.emit();
  },
  subscribe: (listener: () => void): (() => void) => changes.add(listener),
};

/** The cached picture of `url` (null while there is none), re-rendering once one arrives. */
export function useCachedAvatar(url: string | null | undefined): string | null {
  return useSyncExternalStore(avatarCache.subscribe, () => (url ? (avatarCache.get(url) ?? null) : null));
}

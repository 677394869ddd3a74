export type Listener<T> = (value: T) => void;

/** Listeners called in the order they were added. */
export function createListenerSet<T>() {
  const listeners = new Set<Listener<T>>();
  return {
    add(listener: Listener<T>): () => void {
      // Wrapped, so the same function added twice gets two subscriptions.
      const own: Listener<T> = (value) => listener(value);
      listeners.add(own);
      return () => void listeners.delete(own);
    },
    emit(value: T): void {
      // A copy: a listener may unsubscribe (or subscribe) while being called.
      for (const listener of [...listeners]) listener(value);
    },
  };
}

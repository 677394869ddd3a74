import type { MouseEvent, ReactNode } from "react";
import { createPortal } from "react-dom";

/**
 * The dimmed full-window layer of the compose form and the blocked-senders
 * dialog. It is rendered into the body: the view's own box keeps a transform
 * from its entrance animation, which would pin a fixed layer to that box
 * instead of the window.
 */
export function Overlay({ onClose, children }: { onClose: () => void; children: ReactNode }) {
  const onMouseDown = (event: MouseEvent) => {
    // Only a press on the layer itself, not one that started inside the card.
    if (event.target === event.currentTarget) onClose();
  };
  return createPortal(
    <div className="compose-overlay" onMouseDown={onMouseDown}>
      {children}
    </div>,
    document.body,
  );
}

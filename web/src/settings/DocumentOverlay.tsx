import { useEffect, useRef, useState, type MouseEvent } from "react";
import { createPortal } from "react-dom";
import type * as wire from "@velto/wire";
import { useDialog } from "../components/useDialog";
import { apiGet } from "../lib/bridge";
import { errorText } from "../lib/errorText";
import { asRecords, asText } from "../lib/serviceText";

/**
 * A long text shown in the document overlay: the legal texts as the service
 * publishes them, and the release notes in the same shape.
 */
export type DocumentContent = wire.LegalDocument;

const LOAD_FAILED = "Metin yüklenemedi.";
const NOT_PUBLISHED_HINT = "Bu metin, panelin bağlandığı sunucuda henüz yayınlanmamış olabilir.";

export interface DocumentOverlayProps {
  /** A document at hand; the caller gives either this or `fetchPath`. */
  doc?: DocumentContent;
  /** A service path answering a `DocumentContent`. */
  fetchPath?: string;
  onClose: () => void;
}

/** The sections that are objects; a service may send anything. */
function sectionsOf(content: DocumentContent): DocumentContent["sections"] {
  return asRecords<DocumentContent["sections"][number]>(content.sections);
}

export function DocumentOverlay({ doc, fetchPath, onClose }: DocumentOverlayProps) {
  const [content, setContent] = useState<DocumentContent | null>(doc ?? null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(fetchPath !== undefined);
  const cardRef = useRef<HTMLDivElement>(null);
  useDialog(cardRef, onClose, { modal: true });

  useEffect(() => {
    if (fetchPath === undefined) return;
    // A late answer for a path no longer shown must not overwrite the current one.
    let current = true;
    setLoading(true);
    setError(null);
    apiGet<DocumentContent>(fetchPath)
      .then((answer) => {
        if (current) setContent(answer);
      })
      .catch((err: unknown) => {
        if (current) setError(errorText(err, LOAD_FAILED));
      })
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
  }, [fetchPath]);

  const onBackdropPress = (event: MouseEvent<HTMLDivElement>) => {
    // Only a press on the backdrop itself; one that starts inside the card keeps it open.
    if (event.target === event.currentTarget) onClose();
  };

  let inner;
  if (loading) {
    inner = <p className="empty-state">Yükleniyor…</p>;
  } else if (error !== null) {
    inner = (
      <>
        <div className="error-text">{error}</div>
        <p className="empty-state">{NOT_PUBLISHED_HINT}</p>
      </>
    );
  } else if (content !== null) {
    inner = (
      <>
        <div>
          <h2 className="document-title">{asText(content.title)}</h2>
          {content.updatedAt != null && <p className="document-updated">Son güncelleme: {asText(content.updatedAt)}</p>}
        </div>
        {sectionsOf(content).map((section, index) => (
          <section key={index} className="document-section">
            <h3>{asText(section.heading)}</h3>
            {(Array.isArray(section.body) ? section.body : []).map((paragraph, at) => (
              <p key={at}>{asText(paragraph)}</p>
            ))}
          </section>
        ))}
      </>
    );
  }

  // Rendered into the body: the settings cards keep a transform from their entrance
  // animation, which would pin a fixed layer to a card instead of the window.
  return createPortal(
    <div className="document-overlay" onMouseDown={onBackdropPress}>
      <div
        ref={cardRef}
        tabIndex={-1}
        className="document-card glass-strong"
        role="dialog"
        aria-modal="true"
        aria-label={content ? asText(content.title) : undefined}
      >
        {inner}
        <button type="button" className="button-secondary button" onClick={onClose}>
          Kapat
        </button>
      </div>
    </div>,
    document.body,
  );
}

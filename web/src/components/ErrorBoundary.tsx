import { Component, type ReactNode } from "react";

export const RENDER_FAILED_TEXT = "Bu bölüm gösterilemedi.";
export const RETRY_TEXT = "Tekrar Dene";

export interface ErrorBoundaryProps {
  children: ReactNode;
  /** Wraps the error card, e.g. in a full-window backdrop where nothing else is left on screen. */
  frame?: (card: ReactNode) => ReactNode;
}

interface ErrorBoundaryState {
  failed: boolean;
}

/**
 * Keeps a render error inside the part that threw: without it React empties
 * the whole page, and only a restart brings the window back. The card offers
 * a new render of the same part, which succeeds once what broke it changed.
 * React itself logs what was caught.
 */
export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  state: ErrorBoundaryState = { failed: false };

  static getDerivedStateFromError(): ErrorBoundaryState {
    return { failed: true };
  }

  private readonly retry = () => this.setState({ failed: false });

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    const card = (
      <section className="card fade-in-up" role="alert">
        <p className="error-text">{RENDER_FAILED_TEXT}</p>
        <button type="button" className="button-secondary button" onClick={this.retry}>
          {RETRY_TEXT}
        </button>
      </section>
    );
    return this.props.frame ? this.props.frame(card) : card;
  }
}

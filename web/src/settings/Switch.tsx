export interface SwitchProps {
  on: boolean;
  onToggle: () => void;
  /** What it switches, as the row beside it names it: the knob alone says nothing to a screen reader. */
  label: string;
}

export function Switch({ on, onToggle, label }: SwitchProps) {
  return (
    <button
      type="button"
      className={on ? "switch on" : "switch"}
      role="switch"
      aria-checked={on}
      aria-label={label}
      onClick={onToggle}
    >
      <span className="switch-knob" />
    </button>
  );
}

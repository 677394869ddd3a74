export interface SwitchProps {
  on: boolean;
  onToggle: () => void;
}

export function Switch({ on, onToggle }: SwitchProps) {
  return (
    <button type="button" className={on ? "switch on" : "switch"} role="switch" aria-checked={on} onClick={onToggle}>
      <span className="switch-knob" />
    </button>
  );
}

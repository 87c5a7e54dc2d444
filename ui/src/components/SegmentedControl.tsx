export interface SegmentedOption<K extends string> {
  key: K;
  label: string;
}

interface SegmentedControlProps<K extends string> {
  options: readonly SegmentedOption<K>[];
  value: K;
  onChange: (key: K) => void;
  ariaLabel: string;
  className?: string;
}

/** A row of mutually exclusive buttons; the chosen one is pressed. */
export function SegmentedControl<K extends string>({
  options,
  value,
  onChange,
  ariaLabel,
  className = "",
}: SegmentedControlProps<K>) {
  return (
    <div className={`segmented ${className}`} aria-label={ariaLabel}>
      {options.map((option) => {
        const active = option.key === value;
        return (
          <button
            key={option.key}
            type="button"
            className={active ? "segmented-item is-active" : "segmented-item"}
            aria-pressed={active}
            onClick={() => onChange(option.key)}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}

import type { ReactNode } from "react";
import { cx } from "../../../lib/cx";

// The row family that the Settings and Words pages share: a titled box of rows split by hairlines.

export interface SettingsSectionProps {
  title: string;
  description?: string;
  children: ReactNode;
}

export function SettingsSection({ title, description, children }: SettingsSectionProps) {
  return (
    <section aria-label={title}>
      <h2 className="text-[15px] font-medium text-vx-text">{title}</h2>
      {description && <p className="text-[13px] text-vx-text-mut">{description}</p>}
      <div className="mt-2.5 rounded-[12px] border border-black/6 bg-vx-tile dark:border-white/8 [&>*]:border-b [&>*]:border-black/6 dark:[&>*]:border-white/8 [&>*:last-child]:border-b-0">
        {children}
      </div>
    </section>
  );
}

export interface SettingsRowProps {
  label: string;
  description?: ReactNode;
  accessory?: ReactNode;
  children?: ReactNode;
}

export function SettingsRow({ label, description, accessory, children }: SettingsRowProps) {
  return (
    <div className="flex items-center justify-between gap-4 px-4 py-3.5">
      <div className="min-w-0">
        <div className="flex items-center gap-2">
          <span className="text-sm font-medium text-vx-text">{label}</span>
          {accessory}
        </div>
        {description && <p className="max-w-[420px] text-[13px] text-vx-text-mut">{description}</p>}
      </div>
      {children !== undefined && <div className="flex shrink-0 items-center gap-2 whitespace-nowrap">{children}</div>}
    </div>
  );
}

export interface SwitchProps {
  checked: boolean;
  onChange(checked: boolean): void;
  label: string;
}

export function Switch({ checked, onChange, label }: SwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      onClick={() => onChange(!checked)}
      className={cx(
        "relative h-5 w-[34px] shrink-0 rounded-full motion-safe:transition-colors",
        checked ? "bg-vx-ink dark:bg-[#f2f2f2]" : "bg-black/14 dark:bg-white/15",
      )}
    >
      <span
        aria-hidden
        className={cx(
          "absolute top-0.5 size-4 rounded-full bg-white shadow-sm motion-safe:transition-[left] dark:bg-vx-ink",
          checked ? "left-4" : "left-0.5",
        )}
      />
    </button>
  );
}

export interface ToggleRowProps {
  label: string;
  description?: ReactNode;
  checked: boolean;
  onChange(checked: boolean): void;
}

export function ToggleRow({ label, description, checked, onChange }: ToggleRowProps) {
  return (
    <SettingsRow label={label} description={description}>
      <Switch checked={checked} onChange={onChange} label={label} />
    </SettingsRow>
  );
}

export interface SelectOption<V> {
  value: V;
  label: string;
}

export interface SelectRowProps<V> {
  label: string;
  description?: ReactNode;
  value: V;
  options: readonly SelectOption<V>[];
  onChange(value: V): void;
  formatUnknown?(value: V): string;
}

const optionKey = (value: unknown) => (value === null || value === undefined ? "" : String(value));

// A value that matches no option still shows, as one more entry at the end.
export function SelectRow<V>({ label, description, value, options, onChange, formatUnknown }: SelectRowProps<V>) {
  const known = options.some((option) => Object.is(option.value, value));
  const shown = known ? options : [...options, { value, label: formatUnknown ? formatUnknown(value) : optionKey(value) }];
  const index = shown.findIndex((option) => Object.is(option.value, value));
  return (
    <SettingsRow label={label} description={description}>
      <select
        aria-label={label}
        value={String(index)}
        onChange={(event) => onChange(shown[Number(event.target.value)]!.value)}
        className="h-9 max-w-[240px] rounded-[10px] border border-black/8 bg-vx-card px-2.5 text-[13px] font-medium text-vx-text outline-none dark:border-white/10"
      >
        {shown.map((option, position) => (
          <option key={optionKey(option.value)} value={String(position)}>
            {option.label}
          </option>
        ))}
      </select>
    </SettingsRow>
  );
}

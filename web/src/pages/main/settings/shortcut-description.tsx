import { heldShortcutMessage, isRefused, useShortcutRegistration } from "../../../hooks/use-shortcut-registration";

// The shortcut row's line: what the shortcut does, or, while another program holds its keys, that
// it does nothing and other keys are wanted.
export function ShortcutDescription({ shortcut }: { shortcut: string }) {
  const { registration } = useShortcutRegistration();
  if (!isRefused(registration, shortcut)) return <>Start and stop dictation from anywhere.</>;
  return (
    <span role="alert" className="text-destructive">
      {heldShortcutMessage(shortcut)}
    </span>
  );
}

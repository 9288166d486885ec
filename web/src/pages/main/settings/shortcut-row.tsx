import { useState } from "react";
import { ShortcutRecorder } from "../../../components/shortcut-recorder";
import { heldShortcutMessage, isRefused, useShortcutRegistration } from "../../../hooks/use-shortcut-registration";
import { SettingsRow } from "./rows";

// The row's line: what the shortcut does, or, while another program holds keys the user chose or
// the stored shortcut's keys, that those do nothing and other keys are wanted.
function ShortcutDescription({ shortcut, heldChoice }: { shortcut: string; heldChoice: string | null }) {
  const { registration } = useShortcutRegistration();
  const held = heldChoice ?? (isRefused(registration, shortcut) ? shortcut : null);
  if (held === null) return <>Start and stop dictation from anywhere.</>;
  return (
    <span role="alert" className="text-destructive">
      {heldShortcutMessage(held)}
    </span>
  );
}

// Keys another program holds are not kept: the working shortcut stays, and the row names the keys
// that were refused until the user records others.
export function ShortcutRow({
  shortcut,
  onShortcutChange,
}: {
  shortcut: string;
  onShortcutChange(accelerator: string): Promise<{ held: string } | null>;
}) {
  const [heldChoice, setHeldChoice] = useState<string | null>(null);
  const record = (accelerator: string) => {
    void onShortcutChange(accelerator).then((outcome) => setHeldChoice(outcome?.held ?? null));
  };
  return (
    <SettingsRow label="Keyboard shortcut" description={<ShortcutDescription shortcut={shortcut} heldChoice={heldChoice} />}>
      <ShortcutRecorder shortcut={shortcut} onShortcutChange={record} />
    </SettingsRow>
  );
}

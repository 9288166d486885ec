import { Check, X } from "lucide-react";
import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import type { ReactNode } from "react";
import { Button } from "../../../components/button";

// The display and editing forms of an account row cross-fade, the old leaving before the new.
export function EditModeSwap({ editing, display, editor }: { editing: boolean; display: ReactNode; editor: ReactNode }) {
  const reduceMotion = useReducedMotion();
  const hidden = reduceMotion ? { opacity: 0 } : { opacity: 0, y: 3 };
  return (
    <AnimatePresence mode="wait" initial={false}>
      <motion.div
        key={editing ? "editing" : "display"}
        initial={hidden}
        animate={{ opacity: 1, y: 0 }}
        exit={hidden}
        transition={{ duration: reduceMotion ? 0 : 0.16 }}
        className="flex min-w-0 flex-1 items-center justify-between gap-3"
      >
        {editing ? editor : display}
      </motion.div>
    </AnimatePresence>
  );
}

// Save and cancel for a row being edited; cancelling waits while a save is on its way.
export function EditActions({ canSave, saving, onSave, onCancel }: { canSave: boolean; saving: boolean; onSave(): void; onCancel(): void }) {
  return (
    <div className="flex shrink-0 items-center gap-2">
      <Button size="sm" disabled={!canSave} onClick={onSave}>
        <Check aria-hidden />
        {saving ? "Saving…" : "Save"}
      </Button>
      <Button variant="outline" size="icon-sm" aria-label="Cancel" disabled={saving} onClick={onCancel}>
        <X aria-hidden />
      </Button>
    </div>
  );
}

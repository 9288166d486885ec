import { LoaderCircle, Trash2, X } from "lucide-react";
import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { useEffect, useId, useRef, useState } from "react";
import { Button } from "../../../components/button";
import { cx } from "../../../lib/cx";
import { ACCOUNT_FIELD } from "./field";

export type DeletionOutcome = { ok: true } | { ok: false; message?: string };

export interface DeleteAccountDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  email: string;
  onConfirm(): Promise<DeletionOutcome>;
}

const normalised = (text: string) => text.trim().toLowerCase();

function DialogCard({ onOpenChange, email, onConfirm }: Omit<DeleteAccountDialogProps, "open">) {
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const titleId = useId();
  const busyRef = useRef(busy);
  busyRef.current = busy;

  const allowed = email.trim() !== "" && normalised(typed) === normalised(email) && !busy;

  useEffect(() => {
    const frame = requestAnimationFrame(() => field.current?.focus());
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && !busyRef.current) onOpenChange(false);
    };
    document.addEventListener("keydown", onKey);
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener("keydown", onKey);
    };
  }, [onOpenChange]);

  const confirm = async () => {
    if (!allowed) return;
    setBusy(true);
    setError(null);
    const outcome = await onConfirm();
    if (outcome.ok) return;
    setBusy(false);
    setError(outcome.message || "Something went wrong. Try again.");
  };

  return (
    <div
      role="dialog"
      aria-modal="true"
      aria-labelledby={titleId}
      className="relative w-full max-w-[420px] rounded-2xl border border-black/6 bg-vx-card p-6 shadow-2xl dark:border-white/8"
    >
      <Button
        variant="ghost"
        size="icon-xs"
        aria-label="Cancel"
        disabled={busy}
        onClick={() => onOpenChange(false)}
        className="absolute top-3 right-3"
      >
        <X aria-hidden />
      </Button>
      <h2 id={titleId} className="text-base font-semibold text-vx-text">
        Delete your account?
      </h2>
      <p className="mt-2 text-[13px] text-vx-text-mut">This permanently erases, right away, with no way to undo it:</p>
      <ul className="mt-1.5 list-disc pl-5 text-[13px] text-vx-text-mut">
        <li>Your dictation history and recordings on this device</li>
        <li>Your custom vocabulary and snippets</li>
        <li>Your TarnWick account itself</li>
      </ul>
      <label className="mt-4 block text-[13px] text-vx-text">
        Type <strong>{email}</strong> to confirm
        <input
          ref={field}
          aria-label="Type your email to confirm account deletion"
          placeholder={email}
          autoCapitalize="off"
          autoCorrect="off"
          spellCheck={false}
          disabled={busy}
          value={typed}
          onChange={(event) => setTyped(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") void confirm();
          }}
          className={`${ACCOUNT_FIELD} mt-1.5 w-full`}
        />
      </label>
      <p aria-live="polite" className="mt-1.5 min-h-5 text-[12.5px] text-destructive">
        {error}
      </p>
      <div className="mt-3 flex justify-end gap-2">
        <Button variant="outline" size="sm" disabled={busy} onClick={() => onOpenChange(false)}>
          Cancel
        </Button>
        <Button
          variant="destructive"
          size="sm"
          disabled={!allowed}
          onClick={() => void confirm()}
          className={cx(!allowed && "disabled:opacity-40")}
        >
          {busy ? <LoaderCircle aria-hidden className="animate-spin" /> : <Trash2 aria-hidden />}
          {busy ? "Deleting…" : "Delete account"}
        </Button>
      </div>
    </div>
  );
}

// The card's state starts afresh on every opening: it is mounted only while open.
export function DeleteAccountDialog({ open, ...props }: DeleteAccountDialogProps) {
  const reduceMotion = useReducedMotion();
  return (
    <AnimatePresence>
      {open && (
        <motion.div
          key="layer"
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          transition={{ duration: reduceMotion ? 0 : 0.16 }}
          className="fixed inset-0 z-40 flex items-center justify-center bg-background/80 p-6 backdrop-blur-xl"
        >
          <motion.div
            initial={reduceMotion ? false : { scale: 0.97, y: 4 }}
            animate={{ scale: 1, y: 0 }}
            transition={{ duration: reduceMotion ? 0 : 0.16 }}
            className="flex w-full justify-center"
          >
            <DialogCard {...props} />
          </motion.div>
        </motion.div>
      )}
    </AnimatePresence>
  );
}

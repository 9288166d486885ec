import { Pencil } from "lucide-react";
import { AnimatePresence, motion } from "motion/react";
import { useState } from "react";
import { Button } from "../../../components/button";
import { cx } from "../../../lib/cx";
import { errorMessage, updateUsername } from "../../../bridge";
import { EditActions, EditModeSwap } from "./edit-mode";
import { USERNAME_MAX_LENGTH, validateUsername } from "./validate-username";

export function UsernameRow({ username }: { username: string }) {
  const [editing, setEditing] = useState(false);
  const [entry, setEntry] = useState("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const check = validateUsername(entry);
  const message = error ?? (!check.ok && entry.trim() !== "" ? check.reason : null);
  const canSave = check.ok && check.username !== username && !saving;

  const edit = () => {
    setEntry(username);
    setError(null);
    setEditing(true);
  };
  const cancel = () => {
    setEntry(username);
    setError(null);
    setEditing(false);
  };
  const save = async () => {
    if (!check.ok) {
      setError(check.reason);
      return;
    }
    if (!canSave) return;
    setSaving(true);
    setError(null);
    try {
      await updateUsername(check.username);
      setEditing(false);
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setSaving(false);
    }
  };

  return (
    <motion.div layout transition={{ type: "spring", stiffness: 520, damping: 40, mass: 0.7 }} className="flex items-start gap-3 px-4 py-3.5">
      <EditModeSwap
        editing={editing}
        display={
          <>
            <div className="min-w-0">
              <p className="truncate text-sm font-medium text-vx-text">{username ? `@${username}` : "Add a username"}</p>
              <p className="text-[13px] text-vx-text-mut">Your unique handle across TarnWick.</p>
            </div>
            <Button variant="outline" size="icon-sm" aria-label="Edit username" onClick={edit}>
              <Pencil aria-hidden />
            </Button>
          </>
        }
        editor={
          <>
            <div className="w-56">
              <label
                className={cx(
                  "flex h-9 items-center rounded-[10px] border bg-vx-card px-2.5 text-sm",
                  message ? "border-destructive" : "border-black/10 focus-within:border-black/30 dark:border-white/12",
                )}
              >
                <span aria-hidden className="text-vx-text-mut">
                  @
                </span>
                <input
                  // Mounts only once the display form has faded out, and takes the cursor then.
                  autoFocus
                  aria-label="Your username"
                  aria-invalid={message !== null}
                  maxLength={USERNAME_MAX_LENGTH}
                  autoCapitalize="off"
                  autoCorrect="off"
                  spellCheck={false}
                  value={entry}
                  onChange={(event) => {
                    setEntry(event.target.value);
                    setError(null);
                  }}
                  onKeyDown={(event) => {
                    if (event.key === "Enter") void save();
                    if (event.key === "Escape") cancel();
                  }}
                  className="vx-focus-quiet min-w-0 flex-1 bg-transparent text-vx-text outline-none"
                />
              </label>
              <AnimatePresence initial={false}>
                {message && (
                  <motion.p
                    key="message"
                    initial={{ height: 0, opacity: 0 }}
                    animate={{ height: "auto", opacity: 1 }}
                    exit={{ height: 0, opacity: 0 }}
                    transition={{ duration: 0.15 }}
                    className="mt-1 max-w-56 overflow-hidden text-[12.5px] text-destructive"
                  >
                    {message}
                  </motion.p>
                )}
              </AnimatePresence>
            </div>
            <EditActions canSave={canSave} saving={saving} onSave={() => void save()} onCancel={cancel} />
          </>
        }
      />
    </motion.div>
  );
}

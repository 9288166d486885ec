import { LogOut, Pencil } from "lucide-react";
import { useState } from "react";
import { type AuthStatus, updateProfileName } from "../../../bridge";
import { Button } from "../../../components/button";
import { withErrorBanner } from "../../../lib/error-store";
import { AvatarEditor } from "./avatar-editor";
import { EditActions, EditModeSwap } from "./edit-mode";
import { ACCOUNT_FIELD } from "./field";

const NAME_MAX_LENGTH = 80;

export interface ProfileRowProps {
  name: string;
  email: string;
  seed: string;
  avatarUrl: string | null;
  onSignOut(): void;
  onAvatarChanged(status: AuthStatus): void;
}

export function ProfileRow({ name, email, seed, avatarUrl, onSignOut, onAvatarChanged }: ProfileRowProps) {
  const [editing, setEditing] = useState(false);
  const [entry, setEntry] = useState("");
  const [saving, setSaving] = useState(false);

  const trimmed = entry.trim();
  const valid = trimmed.length >= 1 && trimmed.length <= NAME_MAX_LENGTH && trimmed !== name && !saving;

  const edit = () => {
    setEntry(name);
    setEditing(true);
  };
  const cancel = () => setEditing(false);
  const save = async () => {
    if (!valid) return;
    setSaving(true);
    const answer = await withErrorBanner(() => updateProfileName(trimmed));
    setSaving(false);
    if (answer !== undefined) setEditing(false);
  };

  return (
    <div className="flex items-center gap-3 px-4 py-3.5">
      <AvatarEditor seed={seed} avatarUrl={avatarUrl} onChanged={onAvatarChanged} />
      <EditModeSwap
        editing={editing}
        display={
          <>
            <div className="min-w-0">
              <p className="truncate text-sm font-medium text-vx-text">{name || "Add your name"}</p>
              {email && <p className="truncate text-[13px] text-vx-text-mut">{email}</p>}
            </div>
            <div className="flex shrink-0 items-center gap-2">
              <Button variant="outline" size="icon-sm" aria-label="Edit name" onClick={edit}>
                <Pencil aria-hidden />
              </Button>
              <Button variant="outline" size="sm" onClick={onSignOut}>
                <LogOut aria-hidden />
                Sign out
              </Button>
            </div>
          </>
        }
        editor={
          <>
            <input
              // Mounts only once the display form has faded out, and takes the cursor then.
              autoFocus
              aria-label="Your name"
              maxLength={NAME_MAX_LENGTH}
              value={entry}
              onChange={(event) => setEntry(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === "Enter") void save();
                if (event.key === "Escape") cancel();
              }}
              className={`${ACCOUNT_FIELD} w-48`}
            />
            <EditActions canSave={valid} saving={saving} onSave={() => void save()} onCancel={cancel} />
          </>
        }
      />
    </div>
  );
}

import { Camera } from "lucide-react";
import { useRef, useState } from "react";
import { type AuthStatus, removeAvatar, uploadAvatar } from "../../../bridge";
import { IdenticonAvatar } from "../../../components/identicon-avatar";
import { MenuItem, MENU_SURFACE_CLASS } from "../../../components/menu";
import { Popover } from "../../../components/popover";
import { errorStore } from "../../../lib/error-store";
import { prepareAvatar } from "./prepare-avatar";

export interface AvatarEditorProps {
  seed: string;
  avatarUrl: string | null;
  onChanged(status: AuthStatus): void;
  size?: number;
}

function showFailure(error: unknown, fallback: string) {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  errorStore.getState().setError(message || fallback);
}

export function AvatarEditor({ seed, avatarUrl, onChanged, size = 40 }: AvatarEditorProps) {
  const [busy, setBusy] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const anchor = useRef<HTMLButtonElement>(null);
  const chooser = useRef<HTMLInputElement>(null);
  const hasPhoto = typeof avatarUrl === "string" && avatarUrl !== "";

  const upload = async (file: File) => {
    setBusy(true);
    try {
      const { dataBase64, contentType } = await prepareAvatar(file);
      onChanged(await uploadAvatar(dataBase64, contentType));
    } catch (error) {
      showFailure(error, "Could not update your photo.");
    } finally {
      setBusy(false);
      // Cleared so that choosing the same file again still reports a change.
      if (chooser.current) chooser.current.value = "";
    }
  };

  const remove = async () => {
    setBusy(true);
    try {
      onChanged(await removeAvatar());
    } catch (error) {
      showFailure(error, "Could not remove your photo.");
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <button
        ref={anchor}
        type="button"
        aria-label="Edit avatar"
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        disabled={busy}
        onClick={() => setMenuOpen((open) => !open)}
        className="relative shrink-0 rounded-full disabled:opacity-60"
      >
        <IdenticonAvatar seed={seed} avatarUrl={avatarUrl} size={size} alt="Your avatar" />
        <span
          aria-hidden
          className="absolute -right-0.5 -bottom-0.5 flex size-4 items-center justify-center rounded-full border border-vx-tile bg-vx-card text-vx-text-mut"
        >
          <Camera className="size-2.5" />
        </span>
      </button>
      <input
        ref={chooser}
        type="file"
        accept="image/png,image/jpeg"
        hidden
        aria-label="Avatar image file"
        onChange={(event) => {
          const file = event.target.files?.[0];
          if (file) void upload(file);
        }}
      />
      <Popover
        anchorRef={anchor}
        open={menuOpen}
        onClose={() => setMenuOpen(false)}
        role="menu"
        aria-label="Avatar"
        side="bottom"
        align="start"
        className={`${MENU_SURFACE_CLASS} w-[160px]`}
      >
        <MenuItem
          onClick={() => {
            setMenuOpen(false);
            chooser.current?.click();
          }}
        >
          {hasPhoto ? "Change photo" : "Upload photo"}
        </MenuItem>
        {hasPhoto && (
          <MenuItem
            onClick={() => {
              setMenuOpen(false);
              void remove();
            }}
          >
            Remove photo
          </MenuItem>
        )}
      </Popover>
    </>
  );
}

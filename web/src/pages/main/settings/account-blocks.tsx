import { type AuthStatus, deleteAccount, errorMessage, signOut } from "../../../bridge";
import { Button } from "../../../components/button";
import { withErrorBanner } from "../../../lib/error-store";
import { DeleteAccountDialog, type DeletionOutcome } from "../account/delete-account-dialog";
import { ProfileRow } from "../account/profile-row";
import { UsernameRow } from "../account/username-row";
import { SettingsRow, SettingsSection } from "./rows";

type SignedIn = Extract<AuthStatus, { kind: "signedIn" }>;

export function AccountSection({ auth, onAuth }: { auth: AuthStatus | null; onAuth(status: AuthStatus): void }) {
  const account = auth?.kind === "signedIn" ? auth : null;
  return (
    <SettingsSection title="Account">
      {account && (
        <>
          <ProfileRow
            name={account.name}
            email={account.email}
            seed={account.email}
            avatarUrl={account.avatarUrl}
            onAvatarChanged={onAuth}
            onSignOut={() =>
              void withErrorBanner(signOut).then((status) => {
                if (status !== undefined) onAuth(status);
              })
            }
          />
          <UsernameRow username={account.username} />
        </>
      )}
    </SettingsSection>
  );
}

async function deleteSignedInAccount(email: string): Promise<DeletionOutcome> {
  try {
    const answer = await deleteAccount(email);
    return answer.ok ? { ok: true } : { ok: false, message: "That didn't match your email. Try again." };
  } catch (error) {
    return { ok: false, message: errorMessage(error) };
  }
}

export interface DangerZoneProps {
  account: SignedIn;
  deleteOpen: boolean;
  onDeleteOpenChange(open: boolean): void;
}

export function DangerZone({ account, deleteOpen, onDeleteOpenChange }: DangerZoneProps) {
  return (
    <>
      <SettingsSection title="Danger zone">
        <SettingsRow
          label="Delete account"
          description="Permanently erases your account, your vocabulary, and your dictation history on this device. This cannot be undone."
        >
          <Button
            variant="outline"
            size="sm"
            onClick={() => onDeleteOpenChange(true)}
            className="border-destructive/40 text-destructive hover:bg-destructive/10 hover:text-destructive"
          >
            Delete account
          </Button>
        </SettingsRow>
      </SettingsSection>
      <DeleteAccountDialog
        open={deleteOpen}
        onOpenChange={onDeleteOpenChange}
        email={account.email}
        onConfirm={async () => {
          const outcome = await deleteSignedInAccount(account.email);
          if (outcome.ok) onDeleteOpenChange(false);
          return outcome;
        }}
      />
    </>
  );
}

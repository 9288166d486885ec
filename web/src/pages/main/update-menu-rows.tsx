import type { ReactNode } from "react";
import { MenuItem } from "../../components/menu";
import type { UpdateStatus } from "../../lib/update-status";

export interface UpdateMenuRowsProps {
  status: UpdateStatus;
  onChoose(which: "stable" | "beta"): void;
  onRestart(): void;
  onClose(): void;
}

const READY_LABEL = { stable: "Version", beta: "Beta", dev: "Dev" } as const;

function StatusLine({ children }: { children: ReactNode }) {
  return (
    <p role="status" aria-live="polite" className="px-2.5 py-1.5 text-[11px] text-vx-text-mut">
      {children}
    </p>
  );
}

function progressText(doing: string, progress: number): string {
  return progress < 0 ? `${doing}…` : `${doing} ${Math.max(0, Math.round(progress))}%`;
}

// The Help menu's rows for the update flow: what is going on, and the user's only steps.
export function UpdateMenuRows({ status, onChoose, onRestart, onClose }: UpdateMenuRowsProps) {
  const item = (label: string, action: () => void) => (
    <MenuItem
      onClick={() => {
        onClose();
        action();
      }}
    >
      {label}
    </MenuItem>
  );
  switch (status.status) {
    case "checking":
      return <StatusLine>Checking for updates…</StatusLine>;
    case "installing":
      return <StatusLine>{progressText("Installing", status.progress)}</StatusLine>;
    case "downloading":
      return <StatusLine>{progressText("Downloading", status.progress)}</StatusLine>;
    case "choice":
      return (
        <>
          {item(`Update to ${status.stableVersion}`, () => onChoose("stable"))}
          {item(`Update to beta ${status.betaVersion}`, () => onChoose("beta"))}
        </>
      );
    case "ready":
      return (
        <>
          <StatusLine>{`${READY_LABEL[status.channel]} ${status.version} ready.`}</StatusLine>
          {status.blocked ? <StatusLine>{status.blocked}</StatusLine> : item("Restart to update", onRestart)}
        </>
      );
    default:
      return null;
  }
}

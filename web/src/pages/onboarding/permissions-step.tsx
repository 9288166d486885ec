import { Check, Mic, PersonStanding, type LucideIcon } from "lucide-react";
import { motion } from "motion/react";
import type { ReactNode } from "react";
import { AllowedBadge } from "../../components/allowed-badge";
import { usePermissionActions } from "../../components/permission-actions";
import { onMac } from "../../lib/platform";
import { MainButton, StepColumn, StepHeading } from "./step-column";
import { usePermissionPoll } from "./use-permission-poll";

const GREEN_RING = "rgba(13,159,110,0.35)";
const GREEN_WASH = "rgba(13,159,110,0.08)";

interface CardProps {
  icon: LucideIcon;
  title: string;
  body: string;
  note: string;
  granted: boolean;
  pulse: boolean;
  action: ReactNode;
}

function PermissionCard({ icon: Icon, title, body, note, granted, pulse, action }: CardProps) {
  return (
    <motion.div
      className="relative rounded-[12px] bg-vx-tile p-4"
      animate={pulse ? { boxShadow: [`0 0 0 0px ${GREEN_RING}`, `0 0 0 4px ${GREEN_RING}`, `0 0 0 0px ${GREEN_RING}`] } : {}}
      transition={{ duration: 1.2 }}
      data-just-granted={pulse || undefined}
    >
      <motion.span
        aria-hidden
        className="pointer-events-none absolute inset-0 rounded-[12px]"
        style={{ background: GREEN_WASH, opacity: 0 }}
        animate={pulse ? { opacity: [0, 1, 0] } : { opacity: 0 }}
        transition={{ duration: 1.2 }}
      />
      <div className="relative flex items-center justify-between gap-3">
        <div className="flex items-center gap-2.5">
          <span
            className={
              granted
                ? "flex size-7 items-center justify-center rounded-full bg-[color-mix(in_oklab,var(--vx-green)_12%,transparent)] text-(--vx-green)"
                : "flex size-7 items-center justify-center rounded-full bg-black/6 text-vx-text dark:bg-white/10"
            }
          >
            {granted ? <Check aria-hidden strokeWidth={3} className="size-4" /> : <Icon aria-hidden className="size-4" />}
          </span>
          <h2 className="text-sm font-semibold text-vx-text">{title}</h2>
        </div>
        {granted ? <AllowedBadge /> : action}
      </div>
      <p className="relative mt-2 text-xs text-vx-text-mut">{body}</p>
      <p className="relative mt-1 text-[11px] text-vx-text-faint">{note}</p>
    </motion.div>
  );
}

export function PermissionsStep({ onContinue }: { onContinue(): void }) {
  const { status, justGranted } = usePermissionPoll();
  const actions = usePermissionActions(status);

  return (
    <StepColumn>
      <StepHeading>Two quick permissions</StepHeading>
      <PermissionCard
        icon={Mic}
        title="Microphone"
        body="So TarnWick can hear you. It listens only while you dictate, never before."
        note="Audio goes to transcription and is never kept on our servers."
        granted={status.mic === "granted"}
        pulse={justGranted.mic}
        action={actions.microphone}
      />
      {actions.micAsked && status.mic === "notDetermined" && (
        <p className="-mt-2 text-xs text-vx-text-mut">
          {onMac()
            ? "No prompt? Turn on TarnWick in System Settings → Privacy & Security → Microphone."
            : "No prompt? Open your desktop's sound settings and check that your microphone is on."}
        </p>
      )}
      <PermissionCard
        icon={PersonStanding}
        title="Accessibility"
        body="So your words type straight into whatever app you're in. Without it, we copy them to your clipboard instead."
        note="Only used to insert text you dictated. Nothing is read back."
        granted={status.accessibility}
        pulse={justGranted.accessibility}
        action={actions.accessibility}
      />
      <MainButton disabled={!(status.mic === "granted" && status.accessibility)} onClick={onContinue}>
        Continue
      </MainButton>
    </StepColumn>
  );
}

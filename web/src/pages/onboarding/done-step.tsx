import { motion, useReducedMotion } from "motion/react";
import { useState } from "react";
import { finishOnboarding, getPermissionStatus } from "../../bridge";
import { setSetupPending } from "../../lib/setup-pending";
import { Confetti } from "./confetti";
import { MainButton, StepColumn, StepHeading, StepLine } from "./step-column";

// Setup stays pending, for the main window to point at, when a practice run was skipped or the
// words cannot be typed into other apps.
async function finish(skippedDemo: boolean): Promise<void> {
  const accessibility = await getPermissionStatus().then(
    (status) => status.accessibility,
    () => true,
  );
  setSetupPending(skippedDemo || !accessibility);
  await finishOnboarding(false).catch(() => {});
}

function CheckMark({ still }: { still: boolean }) {
  return (
    <motion.div
      className="relative flex size-16 items-center justify-center rounded-full bg-[color-mix(in_oklab,var(--vx-green)_12%,transparent)]"
      {...(still ? {} : { initial: { scale: 0.6, opacity: 0 }, animate: { scale: 1, opacity: 1 }, transition: { duration: 0.45 } })}
    >
      <svg viewBox="0 0 24 24" className="size-8" aria-hidden>
        <motion.path
          d="M5 12.5l4.5 4.5L19 7.5"
          fill="none"
          stroke="var(--vx-green)"
          strokeWidth={3}
          strokeLinecap="round"
          strokeLinejoin="round"
          {...(still ? {} : { initial: { pathLength: 0 }, animate: { pathLength: 1 }, transition: { duration: 0.5, delay: 0.2 } })}
        />
      </svg>
    </motion.div>
  );
}

export function DoneStep({ skippedDemo }: { skippedDemo: boolean }) {
  const still = useReducedMotion() ?? false;
  const [busy, setBusy] = useState(false);
  const after = (delay: number) =>
    still ? {} : { initial: { opacity: 0 }, animate: { opacity: 1 }, transition: { duration: 0.3, delay } };

  return (
    <StepColumn>
      <div className="relative flex justify-center">
        {!still && <Confetti />}
        <CheckMark still={still} />
      </div>
      <motion.div className="flex flex-col gap-2" {...after(0.5)}>
        <StepHeading>You’re all set</StepHeading>
        <StepLine>TarnWick is ready when you are.</StepLine>
      </motion.div>
      <motion.div {...after(0.7)}>
        <MainButton
          disabled={busy}
          onClick={() => {
            setBusy(true);
            void finish(skippedDemo).finally(() => setBusy(false));
          }}
        >
          Done
        </MainButton>
      </motion.div>
    </StepColumn>
  );
}

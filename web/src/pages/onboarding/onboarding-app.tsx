import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { useEffect, useState } from "react";
import { EASE_SMOOTH } from "../../lib/motion";
import { getAuthStatus, getOnboardingState, setOnboardingStep } from "../../bridge";
import { useDarkMode } from "../../hooks/use-dark-mode";
import { useWindowClass } from "../../lib/use-window-class";
import { DeliveryStep } from "./delivery-step";
import { DemoStep } from "./demo-step";
import { DoneStep } from "./done-step";
import { OverlayStep } from "./overlay-step";
import { PermissionsStep } from "./permissions-step";
import { ShortcutStep } from "./shortcut-step";
import { nextStep, previousStep, startStep, stepIndex, type Step } from "./steps";
import { useCompletionReport } from "./use-completion-report";
import { WelcomeStep } from "./welcome-step";
import { WizardPanel, WizardTitleBar } from "./wizard-frame";

const SLIDE_PX = 32;
// Keyed by the direction of the move, which the leaving step learns only as it leaves.
const SLIDE = {
  enter: (direction: number) => ({ opacity: 0, x: SLIDE_PX * direction }),
  shown: { opacity: 1, x: 0 },
  leave: (direction: number) => ({ opacity: 0, x: -SLIDE_PX * direction }),
};

// A failed save only means a later start resumes at an older step.
function saveStep(step: Step) {
  setOnboardingStep(step).catch(() => {});
}

function useWizardStep() {
  const [step, setStep] = useState<Step | null>(null);
  const [direction, setDirection] = useState(1);
  useEffect(() => {
    let mounted = true;
    void Promise.all([getOnboardingState(), getAuthStatus().catch(() => null)]).then(
      ([state, auth]) => {
        if (!mounted) return;
        const start = startStep(state, auth);
        setStep(start);
        if (start !== state.step) saveStep(start);
      },
      () => {},
    );
    return () => {
      mounted = false;
    };
  }, []);
  const moveTo = (target: Step) => {
    if (step === null) return;
    setDirection(stepIndex(target) >= stepIndex(step) ? 1 : -1);
    setStep(target);
    saveStep(target);
  };
  return { step, direction, moveTo };
}

export function OnboardingApp() {
  useDarkMode();
  useWindowClass("onboarding-window", "root-and-body");
  const reduceMotion = useReducedMotion();
  const { step, direction, moveTo } = useWizardStep();
  useCompletionReport(step);
  const [skippedDemo, setSkippedDemo] = useState(false);
  if (step === null) return null;

  const next = () => moveTo(nextStep(step));
  const skip = () => {
    setSkippedDemo(true);
    next();
  };
  const slide = reduceMotion ? {} : { variants: SLIDE, initial: "enter", animate: "shown", exit: "leave", transition: { duration: 0.28, ease: EASE_SMOOTH } };

  return (
    <motion.div
      className="size-full"
      {...(reduceMotion
        ? {}
        : { initial: { opacity: 0, y: 12 }, animate: { opacity: 1, y: 0 }, transition: { duration: 0.6, ease: EASE_SMOOTH, delay: 0.15 } })}
    >
      <WizardPanel>
        <WizardTitleBar step={step} onBack={() => moveTo(previousStep(step))} />
        <div className="relative min-h-0 flex-1">
          <AnimatePresence mode="wait" initial={false} custom={direction}>
            <motion.div key={step} className="absolute inset-0" custom={direction} {...slide}>
              {step === "welcome-signin" && <WelcomeStep onSignedIn={next} />}
              {step === "permissions" && <PermissionsStep onContinue={next} />}
              {step === "shortcut" && <ShortcutStep onContinue={next} />}
              {step === "overlay" && <OverlayStep onContinue={next} />}
              {step === "delivery" && <DeliveryStep onContinue={next} />}
              {(step === "demo-threads" || step === "demo-notion") && <DemoStep step={step} onContinue={next} onSkip={skip} />}
              {step === "done" && <DoneStep skippedDemo={skippedDemo} />}
            </motion.div>
          </AnimatePresence>
        </div>
      </WizardPanel>
    </motion.div>
  );
}

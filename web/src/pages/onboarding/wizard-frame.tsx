import { ArrowLeft } from "lucide-react";
import type { ReactNode } from "react";
import { cx } from "../../lib/cx";
import { ProductTitleBar } from "../whats-new/title-bar";
import { STEPS, STEPS_WITH_BACK, stepIndex, type Step } from "./steps";

function Progress({ step }: { step: Step }) {
  const current = stepIndex(step);
  return (
    <div role="progressbar" aria-label={`Step ${current + 1} of ${STEPS.length}`} className="flex w-36 gap-1">
      {STEPS.map((name, index) => (
        <span
          key={name}
          className={cx(
            "h-1.5 flex-1 rounded-full transition-colors duration-500",
            index <= current ? "bg-vx-ink dark:bg-white" : "bg-black/10 dark:bg-white/15",
          )}
        />
      ))}
    </div>
  );
}

export function WizardTitleBar({ step, onBack }: { step: Step; onBack(): void }) {
  return (
    <ProductTitleBar>
      {STEPS_WITH_BACK.includes(step) && (
        <button
          type="button"
          aria-label="Go back"
          onClick={onBack}
          className="vx-no-drag flex size-6 items-center justify-center rounded-md text-vx-text hover:bg-black/5 dark:hover:bg-white/8"
        >
          <ArrowLeft aria-hidden strokeWidth={2.75} className="size-4" />
        </button>
      )}
      <Progress step={step} />
    </ProductTitleBar>
  );
}

export function WizardPanel({ children }: { children: ReactNode }) {
  return <div className="vx-onboarding-shell flex size-full flex-col overflow-hidden">{children}</div>;
}

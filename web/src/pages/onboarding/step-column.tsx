import { motion, useReducedMotion } from "motion/react";
import type { ReactNode } from "react";
import { Button, type ButtonProps } from "../../components/button";
import { cx } from "../../lib/cx";

export function StepColumn({ width = 300, children }: { width?: number; children: ReactNode }) {
  const reduceMotion = useReducedMotion();
  return (
    <div className="flex size-full items-center justify-center overflow-y-auto py-6">
      <motion.div
        className="flex flex-col gap-4"
        style={{ width }}
        {...(reduceMotion ? {} : { initial: { opacity: 0, y: 8 }, animate: { opacity: 1, y: 0 }, transition: { duration: 0.3 } })}
      >
        {children}
      </motion.div>
    </div>
  );
}

export function StepHeading({ children }: { children: ReactNode }) {
  return <h1 className="text-center font-display text-[22px] font-bold text-vx-text">{children}</h1>;
}

export function StepLine({ children }: { children: ReactNode }) {
  return <p className="text-center text-sm text-vx-text-mut">{children}</p>;
}

// The last failure of a step's own action, in the destructive colour; nothing while none.
export function StepError({ message }: { message: string | null }) {
  if (message === null) return null;
  return (
    <p role="alert" className="text-center text-xs text-destructive">
      {message}
    </p>
  );
}

export function MainButton({ className, ...props }: ButtonProps) {
  return <Button className={cx("h-11 w-full rounded-[12px]", className)} {...props} />;
}

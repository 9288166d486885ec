import { motion, useReducedMotion } from "motion/react";
import { LogoMark } from "../../components/logo-mark";
import { SignInForm } from "../../components/sign-in-form";
import { useDevTools } from "../../hooks/use-dev-tools";
import { EASE_SMOOTH } from "../../lib/motion";

// Shown while no account is signed in; EVENTS.authUpdated lets the shell replace it.
export function SignInGate() {
  const { showDevTools } = useDevTools();
  const reduceMotion = useReducedMotion();
  return (
    <div className="flex h-full w-full items-center justify-center">
      <motion.div
        initial={reduceMotion ? false : { opacity: 0, y: 8 }}
        animate={{ opacity: 1, y: 0 }}
        transition={{ duration: 0.3, ease: EASE_SMOOTH }}
        className="flex w-full max-w-[300px] flex-col items-center gap-6"
      >
        <div className="flex items-center gap-2 text-vx-text">
          <LogoMark />
          <span className="font-display text-lg font-semibold">TarnWick</span>
        </div>
        <SignInForm defaultMode="signin" showDevSignIn devToolsVisible={showDevTools} />
      </motion.div>
    </div>
  );
}

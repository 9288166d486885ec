import { Check } from "lucide-react";
import { motion } from "motion/react";
import { EASE_SMOOTH } from "../lib/motion";

export function AllowedBadge() {
  return (
    <motion.span
      initial={{ opacity: 0, scale: 0.85 }}
      animate={{ opacity: 1, scale: 1 }}
      transition={{ duration: 0.25, ease: EASE_SMOOTH }}
      className="inline-flex items-center gap-1 rounded-full bg-[color-mix(in_oklab,var(--vx-green)_12%,transparent)] px-2 py-0.5 text-xs font-medium text-(--vx-green)"
    >
      <Check aria-hidden strokeWidth={3} className="size-3.5" />
      Allowed
    </motion.span>
  );
}

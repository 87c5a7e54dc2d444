import { motion, useReducedMotion } from "framer-motion";
import type { ReactNode } from "react";

interface ScreenPaneProps {
  children: ReactNode;
  className?: string;
  testId?: string;
}

/** The glass pane of a whole-width screen, rising into place as the route is entered. */
export function ScreenPane({ children, className = "", testId }: ScreenPaneProps) {
  // Script-driven motion ignores the stylesheet's reduced-motion rule, so it asks itself.
  const still = useReducedMotion() ?? false;
  return (
    <motion.section
      className={`glass-panel flex min-w-0 flex-1 flex-col ${className}`}
      data-testid={testId}
      initial={still ? false : { opacity: 0, y: 12, filter: "blur(6px)" }}
      animate={{ opacity: 1, y: 0, filter: "blur(0px)" }}
      transition={{ duration: still ? 0 : 0.38, ease: [0.32, 0.72, 0, 1] }}
    >
      {children}
    </motion.section>
  );
}

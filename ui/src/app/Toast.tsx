import { AnimatePresence, motion, useReducedMotion } from "framer-motion";
import { useAppStore } from "../store";

/** The store's one toast line, above the screens and below the spotlight. */
export function Toast() {
  const toast = useAppStore((s) => s.toast);
  // Script-driven motion ignores the stylesheet's reduced-motion rule, so it asks itself.
  const still = useReducedMotion() ?? false;
  return (
    <div className="pointer-events-none fixed inset-x-0 bottom-6 z-[90] flex justify-center">
      {/* One toast at a time: the next enters once the last has left, so the two never
          stand side by side in the centred row. */}
      <AnimatePresence mode="wait">
        {toast !== null && (
          <motion.div
            key={toast}
            role="status"
            aria-live="polite"
            aria-atomic="true"
            initial={{ opacity: 0, y: 10, scale: 0.96 }}
            animate={{ opacity: 1, y: 0, scale: 1 }}
            exit={{ opacity: 0, y: 6, scale: 0.98 }}
            transition={{ duration: still ? 0 : 0.18 }}
            className="rounded-[8px] border border-[var(--hairline-strong)] px-3.5 py-2 text-[12px] font-medium text-white backdrop-blur-[24px]"
            style={{ background: "rgba(36,36,42,0.92)", boxShadow: "0 10px 40px rgba(0,0,0,0.5)" }}
          >
            {toast}
          </motion.div>
        )}
      </AnimatePresence>
    </div>
  );
}

// The token panel's arithmetic: what a skill costs per use, estimated from
// its size unless the user has set a number of their own.

import { estimateTokens } from "./format";

/**
 * The override that a keystroke in the token field stores: the number
 * rounded half up and never below 0; an empty or unreadable field gives 0.
 */
export function tokensFromInput(text: string): number {
  const n = text.trim() === "" ? 0 : Number(text);
  return Number.isFinite(n) ? Math.max(0, Math.round(n)) : 0;
}

export interface TokenFigures {
  estimate: number;
  overridden: boolean;
  /** The override when there is one, else the estimate. */
  shown: number;
}

export function tokenFigures(sizeBytes: number, override: number | undefined): TokenFigures {
  const estimate = estimateTokens(sizeBytes);
  const overridden = override !== undefined;
  return { estimate, overridden, shown: overridden ? override : estimate };
}

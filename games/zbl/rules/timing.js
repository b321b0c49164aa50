// Timings the panel (sounds) and the broadcast (looks) must keep in step.
export const TIMING = Object.freeze({
  // the round-win banner and fanfare after the reveal that closed the round
  winAfterReveal: 1100,
  // … and after the strike of a failed steal
  winAfterSteal: 1500,
});

// The one easing every shared control moves with, so that pages animate alike.
export const EASE_SMOOTH = [0.2, 0.8, 0.25, 1] as const;
export const TRANSITION_SMOOTH = { duration: 0.28, ease: EASE_SMOOTH };
export const TRANSITION_QUICK = { duration: 0.2, ease: EASE_SMOOTH };

// The text field look of the account rows and the deletion dialog.
export const ACCOUNT_FIELD =
  "vx-focus-quiet h-9 rounded-[10px] border border-black/10 bg-vx-card px-2.5 text-sm text-vx-text outline-none " +
  "placeholder:text-vx-text-faint focus:border-black/30 dark:border-white/12 dark:focus:border-white/30";

// The one way from a page to the native side: the commands (typed, and as plain functions), the
// shell's operations, its events and the subscriptions to them, and the shell's tables (event
// names, operation names, window labels, default settings), generated from the native side.
export * from "./commands";
export * from "./calls";
export * from "./shell-tables";
export { toCommandResult, type CommandResult } from "./result";
// `listen` only where the caller must wait until the native side has taken the subscription.
export { emit, insideShell, invokeShell, listen, windowLabel } from "./shell";
export { subscribe, type SubscribeOptions } from "./subscribe";
export { useShellEvent } from "./use-shell-event";

export type CommandResult<T, E = string> = { status: "ok"; data: T } | { status: "error"; error: E };

// The native side rejects with its error text; an Error object means the page side itself failed
// (no shell, a broken bridge) and must not pass for a command's answer.
export async function toCommandResult<T>(pending: Promise<T>): Promise<CommandResult<T, string>> {
  try {
    return { status: "ok", data: await pending };
  } catch (error) {
    if (error instanceof Error) throw error;
    return { status: "error", error: error as string };
  }
}

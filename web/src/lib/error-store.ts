import { createStore } from "zustand/vanilla";
import { errorMessage } from "../bridge";

export interface ErrorState {
  message: string | null;
  setError(message: string): void;
  clearError(): void;
}

// One per page document: every component of a page reports into, and reads, the same message.
export const errorStore = createStore<ErrorState>()((set) => ({
  message: null,
  setError: (message) => set({ message }),
  clearError: () => set({ message: null }),
}));

// Puts a failure's text into the error store and answers that text.
export function reportError(error: unknown): string {
  const message = error instanceof Error || typeof error === "string" ? errorMessage(error) : String(error);
  errorStore.getState().setError(message);
  return message;
}

// Runs `operation`; a failure lands in the error store and the caller gets nothing back.
export async function withErrorBanner<T>(operation: () => Promise<T>): Promise<T | undefined> {
  try {
    return await operation();
  } catch (error) {
    reportError(error);
    return undefined;
  }
}

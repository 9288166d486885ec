import { TriangleAlert, X } from "lucide-react";
import { useStore } from "zustand";
import { Button } from "../../components/button";
import { errorStore } from "../../lib/error-store";

// Where the views' failed commands are shown, until dismissed.
export function ErrorBanner() {
  const { message, clearError } = useStore(errorStore);
  if (message === null) return null;
  return (
    <div
      role="alert"
      className="mb-3 flex items-start gap-3 rounded-xl border border-destructive/30 bg-destructive/8 px-3.5 py-3 text-destructive"
    >
      <TriangleAlert aria-hidden className="mt-0.5 size-4 shrink-0" />
      <div className="min-w-0 flex-1">
        <p className="text-sm font-semibold">Something went wrong</p>
        <p className="mt-0.5 text-[13px] break-words text-destructive/90">{message}</p>
      </div>
      <Button variant="ghost" size="icon-xs" aria-label="Dismiss error" onClick={clearError}>
        <X aria-hidden />
      </Button>
    </div>
  );
}

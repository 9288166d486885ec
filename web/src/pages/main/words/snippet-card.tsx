import { Pencil, Trash2 } from "lucide-react";
import { useState } from "react";
import type { Snippet } from "../../../bridge";
import { Button } from "../../../components/button";
import { IconButton } from "../icon-button";

export const SNIPPET_BOX = "rounded-[10px] border border-black/8 bg-vx-card dark:border-white/10";

export interface SnippetCardProps {
  snippet: Snippet;
  cue: string;
  onEdit(): void;
  onDelete(): void;
}

export function SnippetCard({ snippet, cue, onEdit, onDelete }: SnippetCardProps) {
  const [confirming, setConfirming] = useState(false);
  return (
    <div className={`${SNIPPET_BOX} flex items-center gap-3 px-3.5 py-3`}>
      <div className="min-w-0 flex-1">
        <p className="text-[13px] font-semibold text-vx-text">{snippet.name}</p>
        <p className="truncate text-xs text-vx-text-mut">
          Say &quot;{cue} {snippet.trigger}&quot;
        </p>
        <p className="truncate text-xs text-vx-text-mut">{snippet.expansion}</p>
      </div>
      {confirming ? (
        <div className="flex shrink-0 items-center gap-1.5">
          <Button variant="ghost" size="xs" onClick={() => setConfirming(false)}>
            Keep
          </Button>
          <Button variant="destructive" size="xs" onClick={onDelete}>
            Delete
          </Button>
        </div>
      ) : (
        <div className="flex shrink-0 items-center gap-1">
          <IconButton label={`Edit ${snippet.name}`} onClick={onEdit}>
            <Pencil aria-hidden />
          </IconButton>
          <IconButton label={`Delete ${snippet.name}`} onClick={() => setConfirming(true)}>
            <Trash2 aria-hidden />
          </IconButton>
        </div>
      )}
    </div>
  );
}

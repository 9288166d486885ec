import { useState, type ReactNode } from "react";
import type { Snippet } from "../../../bridge";
import { Button } from "../../../components/button";
import { SNIPPET_BOX } from "./snippet-card";

const FIELD =
  "vx-focus-quiet w-full rounded-[10px] border border-black/10 bg-vx-tile px-2.5 text-[13px] text-vx-text outline-none " +
  "placeholder:text-vx-text-faint focus:border-black/30 dark:border-white/12 dark:focus:border-white/30";

function Labelled({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="flex flex-col gap-1">
      <span className="text-[13px] font-medium text-vx-text">{label}</span>
      {children}
    </label>
  );
}

export interface SnippetEditorProps {
  initial: Snippet;
  onSave(snippet: Snippet): void;
  onCancel(): void;
}

export function SnippetEditor({ initial, onSave, onCancel }: SnippetEditorProps) {
  const [draft, setDraft] = useState(initial);
  const edit = (field: "name" | "trigger" | "expansion") => (event: { target: { value: string } }) =>
    setDraft((current) => ({ ...current, [field]: event.target.value }));
  const complete = draft.name.trim() !== "" && draft.trigger.trim() !== "" && draft.expansion.trim() !== "";

  return (
    <div className={`${SNIPPET_BOX} flex flex-col gap-3 p-3.5`}>
      <Labelled label="Name">
        <input aria-label="Name" placeholder="Signature" value={draft.name} onChange={edit("name")} className={`${FIELD} h-9`} />
      </Labelled>
      <Labelled label="Trigger">
        <input aria-label="Trigger" placeholder="ma signature" value={draft.trigger} onChange={edit("trigger")} className={`${FIELD} h-9`} />
        <span className="text-xs text-vx-text-mut">Pick a trigger you would not say by accident.</span>
      </Labelled>
      <Labelled label="Expansion">
        <textarea
          aria-label="Expansion"
          placeholder="The exact text to drop in"
          value={draft.expansion}
          onChange={edit("expansion")}
          className={`${FIELD} min-h-20 resize-y py-2`}
        />
      </Labelled>
      <div className="flex justify-end gap-2">
        <Button variant="ghost" size="sm" onClick={onCancel}>
          Cancel
        </Button>
        <Button
          size="sm"
          disabled={!complete}
          // The expansion is inserted exactly as typed, spaces and line breaks included.
          onClick={() => onSave({ ...draft, name: draft.name.trim(), trigger: draft.trigger.trim() })}
        >
          Save snippet
        </Button>
      </div>
    </div>
  );
}

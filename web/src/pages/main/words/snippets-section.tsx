import { useState } from "react";
import type { Snippet, WordsDoc } from "../../../bridge";
import { SettingsRow, SettingsSection } from "../settings/rows";
import { SnippetCard } from "./snippet-card";
import { SnippetEditor } from "./snippet-editor";
import { recordWordsEdited } from "./words-analytics";
import { newSnippet, upsertSnippet } from "./words-doc";

export interface SnippetsSectionProps {
  snippets: readonly Snippet[];
  cue: string;
  onChange(edit: Partial<Pick<WordsDoc, "snippets" | "cue">>): void;
}

export function SnippetsSection({ snippets, cue, onChange }: SnippetsSectionProps) {
  // Taken once: a cue brought by a synchronisation shows in the cards, not in a field being typed in.
  const [cueEntry, setCueEntry] = useState(cue);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);

  const leaveCue = () => {
    const typed = cueEntry.trim();
    if (typed !== "" && typed !== cue) onChange({ cue: typed });
    else setCueEntry(cue);
  };
  const save = (snippet: Snippet) => {
    const saved = upsertSnippet(snippets, snippet);
    onChange({ snippets: saved });
    recordWordsEdited("snippet", saved.length);
    setEditingId(null);
    setAdding(false);
  };

  return (
    <SettingsSection title="Snippets" description="Say the cue, drop in a saved block.">
      <SettingsRow label="Cue word" description="Spoken right before a trigger. Nothing fires without it.">
        <input
          aria-label="Cue word"
          value={cueEntry}
          onChange={(event) => setCueEntry(event.target.value)}
          onBlur={leaveCue}
          onKeyDown={(event) => {
            if (event.key === "Enter") event.currentTarget.blur();
          }}
          className="vx-focus-quiet h-9 w-full max-w-44 rounded-[10px] border border-black/10 bg-vx-card px-2.5 text-[13px] text-vx-text outline-none focus:border-black/30 dark:border-white/12"
        />
      </SettingsRow>
      <div className="flex flex-col gap-2.5 px-4 py-3.5">
        {snippets.map((snippet) =>
          snippet.id === editingId ? (
            <SnippetEditor key={snippet.id} initial={snippet} onSave={save} onCancel={() => setEditingId(null)} />
          ) : (
            <SnippetCard
              key={snippet.id}
              snippet={snippet}
              cue={cue}
              onEdit={() => setEditingId(snippet.id)}
              onDelete={() => onChange({ snippets: snippets.filter((other) => other.id !== snippet.id) })}
            />
          ),
        )}
        {adding ? (
          <SnippetEditor initial={newSnippet()} onSave={save} onCancel={() => setAdding(false)} />
        ) : (
          <button
            type="button"
            onClick={() => setAdding(true)}
            className="rounded-[10px] border border-black/8 bg-black/3 px-3.5 py-2.5 text-left text-[13px] font-medium text-vx-text hover:bg-black/5 dark:border-white/10 dark:bg-white/4 dark:hover:bg-white/7"
          >
            New snippet
          </button>
        )}
      </div>
    </SettingsSection>
  );
}

import { X } from "lucide-react";
import { useState } from "react";

export interface VocabularyEditorProps {
  words: readonly string[];
  onChange(words: string[]): void;
}

export function VocabularyEditor({ words, onChange }: VocabularyEditorProps) {
  const [entry, setEntry] = useState("");

  const commit = () => {
    const word = entry.trim();
    setEntry("");
    if (word !== "" && !words.includes(word)) onChange([...words, word]);
  };

  return (
    <div className="px-4 py-3.5">
      <div className="flex flex-wrap items-center gap-1.5 rounded-[10px] border border-black/8 bg-vx-card p-2 focus-within:ring-2 focus-within:ring-black/10 dark:border-white/10 dark:focus-within:ring-white/15">
        {words.map((word, index) => (
          <span
            key={`${index}:${word}`}
            className="inline-flex items-center gap-1 rounded-full bg-vx-tile py-1 pr-1 pl-2.5 text-[13px] font-medium text-vx-text"
          >
            {word}
            <button
              type="button"
              aria-label={`Remove ${word}`}
              onClick={() => onChange(words.filter((_, at) => at !== index))}
              className="flex size-4 items-center justify-center rounded-full text-vx-text-mut hover:bg-black/8 hover:text-vx-text dark:hover:bg-white/10"
            >
              <X aria-hidden className="size-3" />
            </button>
          </span>
        ))}
        <input
          aria-label="Add vocabulary word"
          placeholder={words.length === 0 ? "Add a word…" : "Add…"}
          value={entry}
          onChange={(event) => setEntry(event.target.value)}
          onBlur={commit}
          onKeyDown={(event) => {
            if (event.key === "Enter" || event.key === ",") {
              event.preventDefault();
              commit();
            } else if (event.key === "Backspace" && entry === "" && words.length > 0) {
              event.preventDefault();
              onChange(words.slice(0, -1));
            }
          }}
          className="vx-focus-quiet min-w-24 flex-1 bg-transparent px-1 py-1 text-[13px] text-vx-text outline-none placeholder:text-vx-text-faint"
        />
      </div>
    </div>
  );
}

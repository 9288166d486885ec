import type { Snippet, WordsDoc, WordsInput } from "../../../bridge";

export const DEFAULT_CUE = "tarn insert";

// What `save_words` takes: the whole document, with missing parts as their empty forms.
export function wordsInput(doc: Partial<WordsDoc>): WordsInput {
  return { vocabulary: doc.vocabulary ?? [], snippets: doc.snippets ?? [], cue: doc.cue ?? DEFAULT_CUE };
}

export function newSnippet(): Snippet {
  return { id: crypto.randomUUID(), name: "", trigger: "", expansion: "" };
}

// Replaces the snippet with the same id where it stands, or adds it at the end.
export function upsertSnippet(snippets: readonly Snippet[], snippet: Snippet): Snippet[] {
  const at = snippets.findIndex((existing) => existing.id === snippet.id);
  if (at < 0) return [...snippets, snippet];
  return snippets.map((existing, index) => (index === at ? snippet : existing));
}

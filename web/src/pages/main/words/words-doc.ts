import type { Snippet, WordsDoc, WordsInput } from "../../../bridge";

export const DEFAULT_CUE = "tarn insert";

const NEVER_READ = "These words were not read from TarnWick, so they were not saved";

// What `save_words` takes: the whole document, with missing parts as their empty forms, and the
// revision it was built on. A copy without one was not read from the native side: it is refused
// here rather than saved over the account's words.
export function wordsInput(doc: Partial<WordsDoc>): WordsInput {
  if (doc.revision === undefined || doc.revision === null) throw new Error(NEVER_READ);
  return { vocabulary: doc.vocabulary ?? [], snippets: doc.snippets ?? [], cue: doc.cue ?? DEFAULT_CUE, revision: doc.revision };
}

// The edit that turned `before` into `after`, as a change that can be applied to any copy of the
// document: the terms removed and added, the snippets deleted and saved (by id), the cue when it
// was changed. Applied to a copy that gained words elsewhere in the meantime, it keeps them.
export function wordsChange(before: WordsDoc, after: WordsDoc): (current: WordsDoc) => WordsDoc {
  const beforeWords = before.vocabulary ?? [];
  const afterWords = after.vocabulary ?? [];
  const removedWords = beforeWords.filter((word) => !afterWords.includes(word));
  const addedWords = afterWords.filter((word) => !beforeWords.includes(word));
  const beforeSnippets = before.snippets ?? [];
  const afterSnippets = after.snippets ?? [];
  const deleted = new Set(beforeSnippets.filter((old) => !afterSnippets.some((s) => s.id === old.id)).map((s) => s.id));
  const saved = afterSnippets.filter((snippet) => {
    const old = beforeSnippets.find((s) => s.id === snippet.id);
    return old === undefined || old.name !== snippet.name || old.trigger !== snippet.trigger || old.expansion !== snippet.expansion;
  });
  const cueChanged = (after.cue ?? DEFAULT_CUE) !== (before.cue ?? DEFAULT_CUE);
  return (current) => {
    const vocabulary = (current.vocabulary ?? []).filter((word) => !removedWords.includes(word));
    for (const word of addedWords) if (!vocabulary.includes(word)) vocabulary.push(word);
    let snippets = (current.snippets ?? []).filter((snippet) => !deleted.has(snippet.id));
    for (const snippet of saved) snippets = upsertSnippet(snippets, snippet);
    return { ...current, vocabulary, snippets, cue: cueChanged ? after.cue : current.cue };
  };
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

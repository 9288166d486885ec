import { useCallback, useEffect, useRef, useState } from "react";
import { EVENTS, type WordsDoc, errorMessage, useShellEvent, getWords, saveWords } from "../../../bridge";
import { errorStore } from "../../../lib/error-store";
import { applyFreshChange } from "../../../lib/fresh-change";
import { SettingsSection } from "../settings/rows";
import { SnippetsSection } from "./snippets-section";
import { VocabularyEditor } from "./vocabulary-editor";
import { recordWordsEdited } from "./words-analytics";
import { DEFAULT_CUE, wordsChange, wordsInput } from "./words-doc";

// Every edit shows at once and is saved as a change to the document as the native side holds it
// now (fresh-change): built on the last answer and its revision, and applied again to a fresh read
// when a term added from the review panel, a sync or another save landed in between. The answer is
// the document as the native side normalised it, and replaces what is shown. Reads and saves go
// one after another, and only the answer to the newest of them is shown: an older answer lacks
// the edits made since. A failure shows in the error banner and leaves the edit on screen until
// the next load.
function useWordsDoc(): [WordsDoc | null, (edit: Partial<WordsDoc>) => void] {
  const [doc, setDoc] = useState<WordsDoc | null>(null);
  const shown = useRef<WordsDoc | null>(null);
  // The native side's last answer, with its revision: what the next save is built on.
  const base = useRef<WordsDoc | null>(null);
  const mounted = useRef(true);
  const chain = useRef<Promise<unknown>>(Promise.resolve());
  const newest = useRef(0);
  const show = (next: WordsDoc) => {
    shown.current = next;
    setDoc(next);
  };
  const request = useCallback((send: () => Promise<WordsDoc>) => {
    const ticket = ++newest.current;
    const answer = chain.current.then(send).then((received) => {
      base.current = received;
      return received;
    });
    chain.current = answer.catch(() => {});
    answer.then(
      (received) => mounted.current && ticket === newest.current && show(received),
      (failure: unknown) => mounted.current && errorStore.getState().setError(errorMessage(failure)),
    );
  }, []);
  const load = useCallback(() => request(getWords), [request]);

  useEffect(() => {
    mounted.current = true;
    load();
    return () => {
      mounted.current = false;
    };
  }, [load]);
  useShellEvent(EVENTS.wordsUpdated, load);

  const apply = useCallback(
    (edit: Partial<WordsDoc>) => {
      if (shown.current === null) return;
      const before = shown.current;
      const next = { ...before, ...edit };
      show(next);
      const change = wordsChange(before, next);
      request(() =>
        applyFreshChange({
          read: getWords,
          save: (doc: WordsDoc) => saveWords(wordsInput(doc)),
          change,
          base: base.current,
        }),
      );
    },
    [request],
  );
  return [doc, apply];
}

export function WordsPage() {
  const [doc, apply] = useWordsDoc();
  if (doc === null) return null;
  return (
    <div className="flex flex-col gap-5">
      <SettingsSection title="Vocabulary" description="Words TarnWick should always spell right.">
        <VocabularyEditor
          words={doc.vocabulary ?? []}
          onChange={(vocabulary) => {
            apply({ vocabulary });
            recordWordsEdited("vocabulary", vocabulary.length);
          }}
        />
      </SettingsSection>
      <SnippetsSection snippets={doc.snippets ?? []} cue={doc.cue ?? DEFAULT_CUE} onChange={apply} />
    </div>
  );
}

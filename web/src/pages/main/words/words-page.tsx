import { useCallback, useEffect, useRef, useState } from "react";
import { EVENTS, type WordsDoc, useShellEvent, getWords, saveWords } from "../../../bridge";
import { SettingsSection } from "../settings/rows";
import { SnippetsSection } from "./snippets-section";
import { VocabularyEditor } from "./vocabulary-editor";
import { recordWordsEdited } from "./words-analytics";
import { DEFAULT_CUE, wordsInput } from "./words-doc";

// Every edit shows at once and saves the whole document; the answer is the document as the
// native side normalised it, and replaces what is shown. Reads and saves go one after another,
// and only the answer to the newest of them is shown: an older answer lacks the edits made since,
// and the next edit would be built on it and save them away. A failed save leaves the edit on
// screen until the next load.
function useWordsDoc(): [WordsDoc | null, (edit: Partial<WordsDoc>) => void] {
  const [doc, setDoc] = useState<WordsDoc | null>(null);
  const shown = useRef<WordsDoc | null>(null);
  const mounted = useRef(true);
  const chain = useRef<Promise<unknown>>(Promise.resolve());
  const newest = useRef(0);
  const show = (next: WordsDoc) => {
    shown.current = next;
    setDoc(next);
  };
  const request = useCallback((send: () => Promise<WordsDoc>) => {
    const ticket = ++newest.current;
    const answer = chain.current.then(send);
    chain.current = answer.catch(() => {});
    answer.then(
      (received) => mounted.current && ticket === newest.current && show(received),
      () => {},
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
      const next = { ...shown.current, ...edit };
      show(next);
      request(() => saveWords(wordsInput(next)));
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

// Runs in the page before any of its scripts, standing in for what the native shell injects.
// It must stay self-contained: Playwright sends only this function's source to the page.

export type Answer = { ok: unknown } | { err: unknown };

export interface FakeBridgeFixture {
  label: string;
  key: string;
  answers: Record<string, Answer>;
}

export interface RecordedCall {
  name: string;
  args: Record<string, unknown>;
  key: string;
}

export interface FakeBridgeControl {
  calls: RecordedCall[];
  answer(name: string, answer: Answer): void;
  emit(event: string, payload: unknown): number;
}

declare global {
  interface Window {
    __fakeBridge?: FakeBridgeControl;
  }
}

export function installFakeBridge(fixture: FakeBridgeFixture): void {
  const answers = { ...fixture.answers };
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const calls: RecordedCall[] = [];
  window.__fakeBridge = {
    calls,
    answer(name, answer) {
      answers[name] = answer;
    },
    emit(event, payload) {
      const handlers = [...(listeners.get(event) ?? [])];
      for (const handler of handlers) handler(structuredClone(payload));
      return handlers.length;
    },
  };
  window.__TARNWICK__ = {
    label: fixture.label,
    async invoke(name, args) {
      calls.push({ name, args: structuredClone(args ?? {}), key: fixture.key });
      const answer = answers[name];
      if (!answer) throw `Command ${name} not found`;
      if ("err" in answer) throw answer.err;
      return structuredClone(answer.ok);
    },
    async listen(event, handler) {
      const handlers = listeners.get(event) ?? new Set();
      listeners.set(event, handlers.add(handler));
      return () => void handlers.delete(handler);
    },
    async emit(event, payload) {
      calls.push({ name: `emit ${event}`, args: { payload }, key: fixture.key });
    },
  };
}

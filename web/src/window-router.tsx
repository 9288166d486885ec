import { Component, lazy, Suspense, type ComponentType, type ReactNode } from "react";
import { windowLabel } from "./bridge";
import { WINDOW_PAGES } from "./window-table";

// A page that fails to load leaves the window empty; there is nothing useful to show instead.
class EmptyOnError extends Component<{ children: ReactNode }, { failed: boolean }> {
  state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  render() {
    return this.state.failed ? null : this.props.children;
  }
}

// Each window's page is a chunk of its own, loaded only by that window.
const PAGE_MODULES = import.meta.glob<Record<string, unknown>>("./pages/*/*-app.tsx");

function lazyPage(label: string): ComponentType | null {
  const entry = WINDOW_PAGES.get(label);
  const load = entry && PAGE_MODULES[`./pages/${entry.module}.tsx`];
  if (!entry || !load) return null;
  return lazy(async () => {
    const module = await load();
    return { default: module[entry.page] as ComponentType };
  });
}

// The label is fixed for the life of the document, so the page is chosen once per load.
const Page = lazyPage(windowLabel() ?? "");

export function WindowRouter() {
  if (!Page) return null;
  return (
    <EmptyOnError>
      <Suspense fallback={null}>
        <Page />
      </Suspense>
    </EmptyOnError>
  );
}

import { Component, lazy, Suspense, type ComponentType, type ReactNode } from "react";
import { windowLabel } from "./bridge/shell";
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

function lazyPage(label: string): ComponentType | null {
  const entry = WINDOW_PAGES.get(label);
  if (!entry) return null;
  return lazy(async () => {
    const module: Record<string, unknown> = await import(`./pages/${entry.module}.tsx`);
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

import { useEffect } from "react";

export type WindowClassTarget = "body" | "root-and-body";

// Marks the document with the window's class for as long as the page is mounted; the stylesheet
// keys each window's base layout on it.
export function useWindowClass(className: string, target: WindowClassTarget): void {
  useEffect(() => {
    const elements = target === "body" ? [document.body] : [document.documentElement, document.body];
    for (const element of elements) element.classList.add(className);
    return () => {
      for (const element of elements) element.classList.remove(className);
    };
  }, [className, target]);
}

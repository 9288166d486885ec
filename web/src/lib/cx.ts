// Joins class names, later Tailwind classes overriding earlier ones of the same property.
import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

export function cx(...parts: ClassValue[]): string {
  return twMerge(clsx(parts));
}

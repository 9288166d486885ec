// Turns the off-screen share card into PNG bytes and hands them on.
import { getFontEmbedCSS, toBlob } from "html-to-image";

const BASE64_CHUNK = 32_768;

// The font rules take long to build and never change while the page lives, so they are built
// once; a failure is not kept, and that render goes on without embedded fonts.
let fontRules: Promise<string> | null = null;

function embeddedFontRules(element: HTMLElement): Promise<string> {
  fontRules ??= document.fonts.ready
    .then(() => getFontEmbedCSS(element))
    .catch(() => {
      fontRules = null;
      return "";
    });
  return fontRules;
}

export async function renderShareCard(element: HTMLElement): Promise<Uint8Array> {
  const fontEmbedCSS = await embeddedFontRules(element);
  const blob = await toBlob(element, {
    pixelRatio: 1,
    width: element.offsetWidth,
    height: element.offsetHeight,
    fontEmbedCSS,
  });
  if (!blob) throw new Error("Could not render the share card");
  return new Uint8Array(await blob.arrayBuffer());
}

export function bytesToBase64(bytes: Uint8Array): string {
  const parts: string[] = [];
  for (let start = 0; start < bytes.length; start += BASE64_CHUNK) {
    parts.push(String.fromCharCode(...bytes.subarray(start, start + BASE64_CHUNK)));
  }
  return btoa(parts.join(""));
}

// An avatar from the web drawn into the card as data, so the renderer need not fetch it; any
// other address, or one that cannot be fetched, is kept as it is.
export async function inlineAvatar(url: string | null): Promise<string | null> {
  if (!url || !/^https?:/i.test(url)) return url;
  try {
    const answer = await fetch(url);
    if (!answer.ok) return url;
    const blob = await answer.blob();
    return await new Promise<string>((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.onerror = () => reject(reader.error);
      reader.readAsDataURL(blob);
    });
  } catch {
    return url;
  }
}

import type { AppSettings } from "./settings";

export interface Option<V> {
  value: V;
  label: string;
  description?: string;
}

export const THEME_OPTIONS: Option<AppSettings["themePreference"]>[] = [
  { value: "system", label: "System" },
  { value: "light", label: "Light" },
  { value: "dark", label: "Dark" },
];

// "auto" is the setting's default but is presented by the settings page itself, not offered here.
export const OVERLAY_PLACEMENT_OPTIONS: Option<Exclude<AppSettings["overlayPlacement"], "auto">>[] = [
  { value: "notch", label: "Notch" },
  { value: "floating", label: "Floating" },
];

export const DICTATION_MODE_OPTIONS: Option<AppSettings["dictationMode"]>[] = [
  { value: "toggle", label: "Toggle", description: "Press once to start, again to finish" },
  { value: "pushToTalk", label: "Push-to-talk", description: "Hold while speaking, release to finish" },
];

export const TONE_OPTIONS: Option<AppSettings["tone"]>[] = [
  { value: "natural", label: "Natural", description: "Light polish" },
  { value: "professional", label: "Professional", description: "Formal tone" },
];

export const RETENTION_OPTIONS: Option<AppSettings["transcriptRetentionDays"]>[] = [
  { value: null, label: "Keep everything" },
  { value: 90, label: "90 days" },
  { value: 30, label: "30 days" },
  { value: 7, label: "7 days" },
];

export const DEMO_LANGUAGES = [
  { value: "en", label: "English" },
  { value: "fr", label: "French" },
  { value: "id", label: "Indonesian" },
  { value: "es", label: "Spanish" },
  { value: "de", label: "German" },
  { value: "ja", label: "Japanese" },
] as const satisfies readonly Option<string>[];

export type DemoLanguage = (typeof DEMO_LANGUAGES)[number]["value"];

export const DEMO_DEFAULT_LANGUAGE: DemoLanguage = "en";
export const DEMO_SOURCE_TEXT =
  "Hi team, I moved our product review to Thursday afternoon so everyone has time to read the updated brief.";
export const DEMO_SOURCE_TEXT_SHORT = "Hi team, I moved our product review to Thursday afternoon.";

export const DEMO_OUTPUTS: Record<AppSettings["tone"], Record<DemoLanguage, string>> = {
  natural: {
    en: DEMO_SOURCE_TEXT,
    fr: "Salut l'équipe, j'ai déplacé notre revue produit à jeudi après-midi pour que tout le monde ait le temps de lire le brief mis à jour.",
    id: "Hai tim, aku memindahkan tinjauan produk kita ke Kamis siang supaya semua orang punya waktu membaca ringkasan yang sudah diperbarui.",
    es: "Hola equipo, moví nuestra revisión de producto al jueves por la tarde para que todos tengan tiempo de leer el resumen actualizado.",
    de: "Hallo Team, ich habe unser Produkt-Review auf Donnerstagnachmittag verschoben, damit alle Zeit haben, das aktualisierte Briefing zu lesen.",
    ja: "みなさん、プロダクトレビューを木曜日の午後に変更しました。全員が更新されたブリーフに目を通す時間を持てるようにするためです。",
  },
  professional: {
    en: "Hello team, I've rescheduled our product review to Thursday afternoon so everyone has sufficient time to review the updated brief beforehand.",
    fr: "Bonjour à toute l'équipe, j'ai reprogrammé notre revue produit au jeudi après-midi afin que chacun dispose du temps nécessaire pour prendre connaissance du brief actualisé au préalable.",
    id: "Halo tim, saya telah menjadwalkan ulang tinjauan produk kita ke Kamis siang agar semua orang memiliki waktu yang cukup untuk meninjau ringkasan yang telah diperbarui terlebih dahulu.",
    es: "Hola equipo, he reprogramado nuestra revisión de producto para el jueves por la tarde a fin de que todos dispongan del tiempo necesario para revisar previamente el resumen actualizado.",
    de: "Liebes Team, ich habe unser Produkt-Review auf Donnerstagnachmittag verschoben, damit alle ausreichend Zeit haben, das aktualisierte Briefing vorab zu prüfen.",
    ja: "チームの皆様、製品レビューを木曜日の午後に変更いたしました。皆様が事前に更新されたブリーフをご確認いただく時間を十分に確保するためです。",
  },
};

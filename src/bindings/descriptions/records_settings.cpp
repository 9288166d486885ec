/*
 * Describes the settings record and the enumerations and small records it reaches. The enumeration
 * wire names come from the storage model's name arrays, not from lists written here. The shortcut
 * is described as an alias of text.
 */
#include "bindings/descriptions/records.h"
#include "storage/settings_model.h"

namespace tarnwick::bindings::descriptions::records {

namespace models = storage::models;

TypePtr public_app_settings(TypeCollection& types) {
  return types.reach("PublicAppSettings", [](TypeCollection& types) -> TypeBody {
    // Reaching PublicAppSettings first registers it, then ShortcutBinding, DictationMode, Tone,
    // ThemePreference, OverlayPlacement and FloatingOverlayPosition, in that order. companionX,
    // companionY, transcriptRetentionDays and inputDevice may be null or missing. revision may be
    // left out.
    return Record{{
        {"shortcut", shortcut_binding(types)},
        {"dictationMode", dictation_mode(types)},
        {"autoPaste", boolean()},
        {"showDictationBar", boolean()},
        {"showTranscriptPreview", boolean()},
        {"companionX", number(), true},
        {"companionY", number(), true},
        {"soundOnStartStop", boolean()},
        {"tone", tone(types)},
        {"spokenLanguage", text()},
        {"outputLanguage", text()},
        {"vocabulary", list_of(text())},
        {"keepAudioRecordings", boolean()},
        {"transcriptRetentionDays", number(), true},
        {"betaUpdatesEnabled", boolean()},
        {"themePreference", theme_preference(types)},
        {"inputDevice", text(), true},
        {"homeStatPicks", list_of(text())},
        {"analyticsEnabled", boolean()},
        {"overlayPlacement", overlay_placement(types)},
        {"floatingOverlayPositions", map_of(floating_overlay_position(types))},
        {"revision", text(), false, true},
    }};
  });
}

TypePtr dictation_mode(TypeCollection& types) {
  return types.reach("DictationMode", [](TypeCollection&) -> TypeBody {
    // The variants follow the order of the names in the model's array.
    return enumeration(models::DICTATION_MODE_NAMES);
  });
}

TypePtr tone(TypeCollection& types) {
  return types.reach("Tone",
                     [](TypeCollection&) -> TypeBody { return enumeration(models::TONE_NAMES); });
}

TypePtr theme_preference(TypeCollection& types) {
  return types.reach("ThemePreference", [](TypeCollection&) -> TypeBody {
    return enumeration(models::THEME_PREFERENCE_NAMES);
  });
}

TypePtr overlay_placement(TypeCollection& types) {
  return types.reach("OverlayPlacement", [](TypeCollection&) -> TypeBody {
    return enumeration(models::OVERLAY_PLACEMENT_NAMES);
  });
}

TypePtr shortcut_binding(TypeCollection& types) {
  // An alias, so the page sees a named type whose value is plain text.
  return types.reach("ShortcutBinding", [](TypeCollection&) -> TypeBody { return Alias{text()}; });
}

TypePtr shortcut_registration(TypeCollection& types) {
  return types.reach("ShortcutRegistration", [](TypeCollection& types) -> TypeBody {
    // Both fields may be null or missing: the shortcut and, while registration is refused, the
    // reason.
    return Record{{{"shortcut", shortcut_binding(types), true}, {"error", text(), true}}};
  });
}

TypePtr floating_overlay_position(TypeCollection& types) {
  return types.reach("FloatingOverlayPosition", [](TypeCollection&) -> TypeBody {
    // The value type of floatingOverlayPositions, a JSON object whose keys are text.
    return Record{{{"x", number()}, {"y", number()}}};
  });
}

}  // namespace tarnwick::bindings::descriptions::records

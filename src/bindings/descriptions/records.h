#pragma once

#include "bindings/descriptions/type_collection.h"

// The records that cross between the pages and the native side. Each function answers a reference
// to its record and registers it, with every record it reaches, in `types`.
namespace tarnwick::bindings::descriptions::records {

// Settings.
TypePtr public_app_settings(TypeCollection& types);
TypePtr dictation_mode(TypeCollection& types);
TypePtr tone(TypeCollection& types);
TypePtr theme_preference(TypeCollection& types);
TypePtr overlay_placement(TypeCollection& types);
TypePtr shortcut_binding(TypeCollection& types);
TypePtr shortcut_registration(TypeCollection& types);
TypePtr floating_overlay_position(TypeCollection& types);

// History and statistics.
TypePtr transcript_record(TypeCollection& types);
TypePtr transcript_page(TypeCollection& types);
TypePtr dashboard_stats(TypeCollection& types);
TypePtr day_activity(TypeCollection& types);
TypePtr monthly_stats(TypeCollection& types);
TypePtr language_count(TypeCollection& types);

// Account and words.
TypePtr auth_status(TypeCollection& types);
TypePtr words_doc(TypeCollection& types);
TypePtr snippet(TypeCollection& types);
TypePtr words_input(TypeCollection& types);
TypePtr delete_account_response(TypeCollection& types);

// Dictation and review.
TypePtr dictation_phase(TypeCollection& types);
TypePtr dictation_readiness(TypeCollection& types);
TypePtr input_device(TypeCollection& types);
TypePtr review_payload(TypeCollection& types);
TypePtr translation_result(TypeCollection& types);

// Overlay.
TypePtr notch_placement_payload(TypeCollection& types);

// Onboarding.
TypePtr onboarding_state(TypeCollection& types);
TypePtr permission_status(TypeCollection& types);
TypePtr mic_permission(TypeCollection& types);

// Release notes, release info and updates.
TypePtr release_notes(TypeCollection& types);
TypePtr release_notes_section(TypeCollection& types);
TypePtr release_note_item(TypeCollection& types);
TypePtr release_media(TypeCollection& types);
TypePtr release_media_kind(TypeCollection& types);
TypePtr release_info(TypeCollection& types);
TypePtr release_channel(TypeCollection& types);
TypePtr dev_tools_state(TypeCollection& types);
TypePtr beta_update_info(TypeCollection& types);
TypePtr dev_update_info(TypeCollection& types);

}  // namespace tarnwick::bindings::descriptions::records

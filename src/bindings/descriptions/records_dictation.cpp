/*
 * Describes the dictation and review records. The phase enumeration is built from the native phase
 * enum's own wire names, not from a written list.
 */
#include "bindings/descriptions/records.h"
#include "dictation/state.h"

namespace tarnwick::bindings::descriptions::records {

TypePtr dictation_phase(TypeCollection& types) {
  return types.reach("DictationPhase", [](TypeCollection&) -> TypeBody {
    using dictation::state::DictationPhase;
    Enumeration phases;
    // Walks every numeric value from Idle to Error inclusive. This relies on the phases being
    // numbered consecutively, with Idle first and Error last; a phase outside that range is not
    // listed.
    for (auto phase = static_cast<uint8_t>(DictationPhase::Idle);
         phase <= static_cast<uint8_t>(DictationPhase::Error); ++phase) {
      phases.variants.emplace_back(dictation::state::wire_name(static_cast<DictationPhase>(phase)));
    }
    return phases;
  });
}

TypePtr dictation_readiness(TypeCollection& types) {
  return types.reach("DictationReadiness", [](TypeCollection&) -> TypeBody {
    // ready carries no fields; attention carries a message text.
    return TaggedRecord{{{"ready", {}}, {"attention", {{"message", text()}}}}};
  });
}

TypePtr input_device(TypeCollection& types) {
  return types.reach("InputDevice", [](TypeCollection&) -> TypeBody {
    return Record{{{"name", text()}, {"isDefault", boolean()}}};
  });
}

TypePtr review_payload(TypeCollection& types) {
  return types.reach("ReviewPayload", [](TypeCollection& types) -> TypeBody {
    // Reaches Tone and registers it here if no earlier row reached it. language is the only field
    // that may be null or missing.
    return Record{{
        {"id", number()},
        {"text", text()},
        {"wordCount", number()},
        {"durationSecs", number()},
        {"tone", tone(types)},
        {"language", text(), true},
    }};
  });
}

TypePtr translation_result(TypeCollection& types) {
  return types.reach("TranslationResult", [](TypeCollection&) -> TypeBody {
    return Record{{{"text", text()}, {"sourceLanguage", text(), true}}};
  });
}

}  // namespace tarnwick::bindings::descriptions::records

/*
 * Describes the release-notes, release-info, developer-tools and update records. Release notes
 * nest media and sections, and sections nest items. A braced list is evaluated left to right, and
 * each record is registered before its description runs. So reaching ReleaseNotes first registers
 * ReleaseNotes, ReleaseMedia, ReleaseMediaKind, ReleaseNotesSection and ReleaseNoteItem, in that
 * order.
 */
#include <array>
#include <string_view>

#include "bindings/descriptions/records.h"

namespace tarnwick::bindings::descriptions::records {

TypePtr release_notes(TypeCollection& types) {
  return types.reach("ReleaseNotes", [](TypeCollection& types) -> TypeBody {
    return Record{{
        {"version", text()},
        {"date", text()},
        {"summary", text()},
        {"media", list_of(release_media(types))},
        {"sections", list_of(release_notes_section(types))},
    }};
  });
}

TypePtr release_notes_section(TypeCollection& types) {
  return types.reach("ReleaseNotesSection", [](TypeCollection& types) -> TypeBody {
    return Record{{{"title", text()}, {"items", list_of(release_note_item(types))}}};
  });
}

TypePtr release_note_item(TypeCollection& types) {
  return types.reach("ReleaseNoteItem", [](TypeCollection&) -> TypeBody {
    // icon is the only field that may be null or missing.
    return Record{{{"icon", text(), true}, {"title", text()}, {"description", text()}}};
  });
}

TypePtr release_media(TypeCollection& types) {
  return types.reach("ReleaseMedia", [](TypeCollection& types) -> TypeBody {
    return Record{{
        {"kind", release_media_kind(types)},
        {"url", text()},
        {"title", text()},
        {"description", text()},
    }};
  });
}

TypePtr release_media_kind(TypeCollection& types) {
  return types.reach("ReleaseMediaKind", [](TypeCollection&) -> TypeBody {
    // The media kind is one of these two wire names, in this order.
    constexpr std::array<std::string_view, 2> names = {"video", "image"};
    return enumeration(names);
  });
}

TypePtr release_info(TypeCollection& types) {
  // channel is the ReleaseChannel enumeration, and the three flags are required booleans.
  return types.reach("ReleaseInfo", [](TypeCollection& types) -> TypeBody {
    return Record{{
        {"channel", release_channel(types)},
        {"hasDevTools", boolean()},
        {"forceOnboardingEveryLaunch", boolean()},
        {"autoUpdateEnabled", boolean()},
    }};
  });
}

TypePtr release_channel(TypeCollection& types) {
  return types.reach("ReleaseChannel", [](TypeCollection&) -> TypeBody {
    // The enumeration keeps this order: dev, beta, stable.
    constexpr std::array<std::string_view, 3> names = {"dev", "beta", "stable"};
    return enumeration(names);
  });
}

TypePtr dev_tools_state(TypeCollection& types) {
  return types.reach("DevToolsState", [](TypeCollection&) -> TypeBody {
    return Record{{{"available", boolean()}, {"visible", boolean()}}};
  });
}

TypePtr beta_update_info(TypeCollection& types) {
  // BetaUpdateInfo and DevUpdateInfo have the same single version field but are registered as two
  // separate named types.
  return types.reach("BetaUpdateInfo", [](TypeCollection&) -> TypeBody {
    return Record{{{"version", text()}}};
  });
}

TypePtr dev_update_info(TypeCollection& types) {
  return types.reach("DevUpdateInfo", [](TypeCollection&) -> TypeBody {
    return Record{{{"version", text()}}};
  });
}

}  // namespace tarnwick::bindings::descriptions::records

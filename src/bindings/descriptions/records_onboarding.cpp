/*
 * Describes the onboarding progress record and the permission records, with the microphone
 * permission as an enumeration of three names.
 */
#include <array>
#include <string_view>

#include "bindings/descriptions/records.h"

namespace tarnwick::bindings::descriptions::records {

TypePtr onboarding_state(TypeCollection& types) {
  return types.reach("OnboardingState", [](TypeCollection&) -> TypeBody {
    return Record{{{"completed", boolean()}, {"step", text(), true}}};
  });
}

TypePtr permission_status(TypeCollection& types) {
  return types.reach("PermissionStatus", [](TypeCollection& types) -> TypeBody {
    return Record{{{"mic", mic_permission(types)}, {"accessibility", boolean()}}};
  });
}

TypePtr mic_permission(TypeCollection& types) {
  return types.reach("MicPermission", [](TypeCollection&) -> TypeBody {
    // The fixed array converts to the span that enumeration takes. Each name is copied in order,
    // so the variants read granted, denied, notDetermined.
    constexpr std::array<std::string_view, 3> names = {"granted", "denied", "notDetermined"};
    return enumeration(names);
  });
}

}  // namespace tarnwick::bindings::descriptions::records

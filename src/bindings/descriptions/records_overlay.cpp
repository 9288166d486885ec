/*
 * Describes the overlay placement answer as one record whose 19 fields are added in a fixed order.
 */
#include "bindings/descriptions/records.h"

namespace tarnwick::bindings::descriptions::records {

TypePtr notch_placement_payload(TypeCollection& types) {
  return types.reach("NotchPlacementPayload", [](TypeCollection&) -> TypeBody {
    Record payload{{{"hasNotch", boolean()}, {"behindNotch", boolean()}}};
    // Fields appear in the order they are pushed: the two flags, these twelve numbers, displayId
    // as text, then the four work-area numbers. None of them is nullable.
    for (const char* key :
         {"notchWidth", "notchHeight", "leftEarWidth", "rightEarWidth", "occludedTop",
          "menuBarHeight", "panelWidth", "panelHeight", "screenWidth", "x", "y", "scale"}) {
      payload.fields.push_back({key, number()});
    }
    payload.fields.push_back({"displayId", text()});
    for (const char* key : {"workLeft", "workTop", "workWidth", "workHeight"}) {
      payload.fields.push_back({key, number()});
    }
    return payload;
  });
}

}  // namespace tarnwick::bindings::descriptions::records

/*
 * Keeps the named types in the order they were first reached, registers each name only once, and
 * stops a type that reaches itself from recursing.
 */
#include "bindings/descriptions/type_collection.h"

#include <algorithm>

namespace tarnwick::bindings::descriptions {

TypePtr TypeCollection::reach(std::string_view name,
                              const std::function<TypeBody(TypeCollection&)>& describe) {
  if (!find(name)) {
    // Registered before it is described, so that a type reaching itself stops here.
    const auto index = types_.size();
    // A placeholder body until describe returns. If the type reaches itself, find sees this entry
    // and the recursion stops.
    types_.push_back(NamedType{std::string(name), Record{}});
    auto body = describe(*this);
    // Assigned by index, not through a held reference, because describe may push more types and
    // move the vector's elements.
    types_[index].body = std::move(body);
  }
  return named(std::string(name));
}

const NamedType* TypeCollection::find(std::string_view name) const {
  // Linear search by exact name. The returned pointer is invalidated by the next registration.
  const auto found =
      std::ranges::find_if(types_, [name](const NamedType& type) { return type.name == name; });
  return found == types_.end() ? nullptr : &*found;
}

Enumeration enumeration(std::span<const std::string_view> wire_names) {
  Enumeration out;
  // Names are copied in order, and duplicates are kept.
  for (const auto name : wire_names) out.variants.emplace_back(name);
  return out;
}

}  // namespace tarnwick::bindings::descriptions

#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "bindings/descriptions/model.h"

namespace tarnwick::bindings::descriptions {

// The named types that the commands reach, each registered once, in the order first reached.
class TypeCollection {
 public:
  // A reference to the type `name`; on first use `describe` runs (registering what the type
  // reaches in turn) and the type is registered.
  TypePtr reach(std::string_view name, const std::function<TypeBody(TypeCollection&)>& describe);

  const std::vector<NamedType>& types() const { return types_; }
  const NamedType* find(std::string_view name) const;

 private:
  std::vector<NamedType> types_;
};

// An enumeration of the given wire names.
Enumeration enumeration(std::span<const std::string_view> wire_names);

}  // namespace tarnwick::bindings::descriptions

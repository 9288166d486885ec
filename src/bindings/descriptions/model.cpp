/*
 * Builds the immutable type values used in command descriptions, decides which run modes run as
 * tasks, and turns snake-case native names into the camelCase JSON keys the pages use.
 */
#include "bindings/descriptions/model.h"

namespace tarnwick::bindings::descriptions {

namespace {

// Each call allocates a new shared const Type. Nothing changes it afterwards, so descriptions can
// share the pointer.
TypePtr make(auto form) { return std::make_shared<const Type>(Type{std::move(form)}); }

}  // namespace

TypePtr number() { return make(Scalar::Number); }
TypePtr text() { return make(Scalar::Text); }
TypePtr boolean() { return make(Scalar::Boolean); }
TypePtr null() { return make(Scalar::Null); }
TypePtr named(std::string name) { return make(NamedRef{std::move(name)}); }
TypePtr list_of(TypePtr item) { return make(ListOf{std::move(item)}); }
TypePtr optional_of(TypePtr value) { return make(OptionalOf{std::move(value)}); }
TypePtr map_of(TypePtr value) { return make(MapOf{std::move(value)}); }
TypePtr value_or_error(TypePtr value) { return make(ValueOrError{std::move(value)}); }

// True for the four Async modes and false for Sync and SyncMainThread.
bool runs_as_task(Runs runs) { return runs != Runs::Sync && runs != Runs::SyncMainThread; }

std::string camel_case(std::string_view snake) {
  std::string out;
  bool upper = false;
  // Example: "png_base64" gives "pngBase64". Only a lowercase ASCII letter after an underscore is
  // raised, so "x_1" gives "x1", and every underscore is dropped, including a leading or trailing
  // one.
  for (const char c : snake) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return out;
}

}  // namespace tarnwick::bindings::descriptions

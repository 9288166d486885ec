#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

// What the pages see of a command or a record: the source of the pages' typed command module.
// Values only; nothing here runs a command.
namespace tarnwick::bindings::descriptions {

struct Type;
using TypePtr = std::shared_ptr<const Type>;

// Every native integer and floating-point width is one number for the pages; Null is "no result".
enum class Scalar { Number, Text, Boolean, Null };
// A record, enumeration or alias registered in the type collection under this name.
struct NamedRef {
  std::string name;
};
struct ListOf {
  TypePtr item;
};
// The value or null.
struct OptionalOf {
  TypePtr value;
};
// A JSON object from text keys to values.
struct MapOf {
  TypePtr value;
};
// The command answers the value or rejects with an error text.
struct ValueOrError {
  TypePtr value;
};

struct Type {
  std::variant<Scalar, NamedRef, ListOf, OptionalOf, MapOf, ValueOrError> form;
};

TypePtr number();
TypePtr text();
TypePtr boolean();
TypePtr null();
TypePtr named(std::string name);
TypePtr list_of(TypePtr item);
TypePtr optional_of(TypePtr value);
TypePtr map_of(TypePtr value);
TypePtr value_or_error(TypePtr value);

struct Field {
  std::string json_name;
  TypePtr type;
  bool nullable = false;  // may be null or missing
  // Added after the record's first form: newer answers carry it, older ones and older pages'
  // arguments may leave it out.
  bool may_be_absent = false;
};

struct Record {
  std::vector<Field> fields;
};
// The variants as the JSON strings that stand for them.
struct Enumeration {
  std::vector<std::string> variants;
};
// One variant of a record whose `kind` member names it.
struct TaggedVariant {
  std::string kind;
  std::vector<Field> fields;  // besides `kind`
};
struct TaggedRecord {
  std::vector<TaggedVariant> variants;
};
// Another name for a type, such as the shortcut's accelerator text.
struct Alias {
  TypePtr type;
};

using TypeBody = std::variant<Record, Enumeration, TaggedRecord, Alias>;

struct NamedType {
  std::string name;
  TypeBody body;
};

// How the dispatcher runs a command.
enum class Runs {
  Sync,               // on the main thread during the call
  SyncMainThread,     // so, and it needs the main thread for window, panel or quit work
  Async,              // as a task on the runtime
  AsyncDialog,        // a task that waits for a native save dialog
  AsyncBlockingPool,  // a task that moves its blocking part to the blocking pool
  AsyncServiceLine,   // a task in the app's bounded line of work that waits on a server
};

bool runs_as_task(Runs runs);

struct Parameter {
  std::string name;  // the native name in snake case; the JSON key is its camelCase form
  TypePtr type;      // null for what the shell supplies (the handle, the state): no JSON key
};

struct CommandDescription {
  std::string name;
  bool asynchronous = false;  // the body itself is an asynchronous operation
  std::string documentation;
  std::vector<Parameter> parameters;
  TypePtr result;  // a ValueOrError when the command can fail
  Runs runs = Runs::Sync;
};

// "open_settings" gives "openSettings".
std::string camel_case(std::string_view snake);

}  // namespace tarnwick::bindings::descriptions

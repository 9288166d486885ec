/*
 * Renders the TypeScript module of page commands from the native command descriptions.
 * render_program_module has the command registry's builder describe every command, which fills a
 * TypeCollection with the named types the commands use. render_typescript then writes one exported
 * type per named type, followed by a commands object with one async method per command. type_name
 * turns a described type into TypeScript text and is shared by fields, parameters and results.
 */
#include "page_commands/typescript.h"

#include <fmt/format.h>

#include "app/command_registry.h"

namespace tarnwick::page_commands {

namespace {

using namespace bindings::descriptions;

constexpr const char* HEADER =
    "// Generated from the native command descriptions by scripts/generate-page-commands; do not "
    "edit.\n"
    "\n"
    "import { invoke } from \"./shell\";\n"
    "import { toCommandResult, type CommandResult } from \"./result\";\n";

// Lets std::visit take one lambda per alternative.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

std::string type_name(const TypePtr& type);

std::string scalar_name(Scalar scalar) {
  switch (scalar) {
    case Scalar::Number:
      return "number";
    case Scalar::Text:
      return "string";
    case Scalar::Boolean:
      return "boolean";
    case Scalar::Null:
      return "null";
  }
  // Reached only by a Scalar value outside the four listed cases.
  return "unknown";
}

std::string type_name(const TypePtr& type) {
  return std::visit(
      Overloaded{
          [](Scalar scalar) { return scalar_name(scalar); },
          [](const NamedRef& ref) { return ref.name; },
          [](const ListOf& list) {
            const auto item = type_name(list.item);
            // An item containing a space, such as "string | null", is parenthesised so that []
            // applies to the whole union: "(string | null)[]" rather than "string | null[]".
            return item.find(' ') == std::string::npos ? item + "[]" : "(" + item + ")[]";
          },
          [](const OptionalOf& optional) { return type_name(optional.value) + " | null"; },
          [](const MapOf& map) { return "{ [key: string]: " + type_name(map.value) + " }"; },
          [](const ValueOrError& result) { return type_name(result.value); },
      },
      type->form);
}

std::string field_text(const Field& field) {
  // may_be_absent makes the key optional and nullable adds null to its type, as in "name?: string
  // | null".
  return fmt::format("{}{}: {}{}", field.json_name, field.may_be_absent ? "?" : "",
                     type_name(field.type), field.nullable ? " | null" : "");
}

std::string render_type(const NamedType& type) {
  const auto body =
      std::visit(Overloaded{
                     [](const Record& record) {
                       std::string out = "{\n";
                       for (const auto& field : record.fields)
                         out += "  " + field_text(field) + ";\n";
                       return out + "}";
                     },
                     [](const Enumeration& enumeration) {
                       std::string out;
                       for (const auto& variant : enumeration.variants) {
                         // Variants become a union of string literals, for example "a" | "b".
                         out += (out.empty() ? "" : " | ") + fmt::format("\"{}\"", variant);
                       }
                       return out;
                     },
                     [](const TaggedRecord& tagged) {
                       std::string out;
                       for (const auto& variant : tagged.variants) {
                         // Each variant goes on its own line as | { kind: "x"; field: T }, which
                         // makes the body start with a newline.
                         out += fmt::format("\n  | {{ kind: \"{}\"", variant.kind);
                         for (const auto& field : variant.fields) out += "; " + field_text(field);
                         out += " }";
                       }
                       return out;
                     },
                     [](const Alias& alias) { return type_name(alias.type); },
                 },
                 type.body);
  // A union of tagged variants starts on its own line.
  const auto separator = body.starts_with('\n') ? "" : " ";
  // A record, enumeration or alias gives a one-line type such as export type Mode = "a" | "b";
  // while a tagged record puts its variants on the following lines.
  return fmt::format("export type {} ={}{};\n", type.name, separator, body);
}

std::string render_command(const CommandDescription& command) {
  std::string parameters;
  std::string keys;
  for (const auto& parameter : command.parameters) {
    // A parameter without a type is left out of both the method signature and the invoke
    // arguments.
    if (!parameter.type) continue;
    const auto key = camel_case(parameter.name);
    parameters += (parameters.empty() ? "" : ", ") + key + ": " + type_name(parameter.type);
    keys += (keys.empty() ? "" : ", ") + key;
  }
  const auto value = type_name(command.result);
  // The keys are written as shorthand properties, so the argument object reads { a, b } and reuses
  // the parameter names.
  const auto call = fmt::format("invoke<{}>(\"{}\"{})", value, command.name,
                                keys.empty() ? "" : ", { " + keys + " }");
  // Only a value-or-error result is wrapped: type_name names it by its value type, and here the
  // method returns CommandResult<value, string> through toCommandResult; any other result returns
  // invoke's promise directly.
  const bool envelope = std::holds_alternative<ValueOrError>(command.result->form);
  return fmt::format("  async {}({}): Promise<{}> {{\n    return {};\n  }},\n",
                     camel_case(command.name), parameters,
                     envelope ? "CommandResult<" + value + ", string>" : value,
                     envelope ? "toCommandResult(" + call + ")" : call);
}

}  // namespace

std::string render_typescript(const std::vector<CommandDescription>& commands,
                              const TypeCollection& types) {
  std::string out = HEADER;
  // Types come first, in the collection's own order, followed by the commands object.
  for (const auto& type : types.types()) out += "\n" + render_type(type);
  out += "\nexport const commands = {\n";
  for (const auto& command : commands) out += render_command(command);
  return out + "};\n";
}

std::string render_program_module() {
  TypeCollection types;
  // Calling what describe() returns fills `types` while producing the command list, so
  // render_typescript has to run after this line.
  const auto commands = bindings::builder()->describe()(types);
  return render_typescript(commands, types);
}

}  // namespace tarnwick::page_commands

#pragma once

#include <string>
#include <vector>

#include "bindings/descriptions/records.h"

// The rows of the command descriptions, written group by group in the pages' order.
namespace tarnwick::bindings::descriptions::rows {

// What the shell supplies by itself: declared, with no JSON key.
inline Parameter handle() { return {"app", nullptr}; }
inline Parameter state() { return {"state", nullptr}; }
inline Parameter arg(std::string name, TypePtr type) { return {std::move(name), std::move(type)}; }

class Rows {
 public:
  explicit Rows(TypeCollection& types) : types(types) {}

  void add(std::string name, Runs runs, std::vector<Parameter> parameters, TypePtr result,
           std::string documentation);
  std::vector<CommandDescription> take() { return std::move(rows_); }

  TypeCollection& types;

 private:
  std::vector<CommandDescription> rows_;
};

// The overlay, panel hiding, dictation, settings and input devices, and the review panel.
void add_window_commands(Rows& rows);
// The account, words and avatar, onboarding, release notes and readiness.
void add_account_commands(Rows& rows);
// Statistics and history, export and share image, updates, the shortcut and companion position,
// quitting, Accessibility, build and developer-tools queries.
void add_history_and_app_commands(Rows& rows);

}  // namespace tarnwick::bindings::descriptions::rows

#include "shell/gtk/native_dialogs.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "shell/gtk/gobject_ptr.h"

namespace tarnwick::shell::gtk {

namespace {

using nlohmann::json;

struct Pending {
  std::vector<std::string> buttons;
  // The button a dialog closed without a choice counts as: the message's only button, or the
  // confirmation's cancel.
  std::size_t dismissed_as = 0;
  bool save = false;
  std::move_only_function<void(json)> answered;
};

void forget(gpointer data, GClosure*) { delete static_cast<Pending*>(data); }

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto& pending = *static_cast<Pending*>(data);
  json answer;
  if (pending.save) {
    GText path(response == GTK_RESPONSE_ACCEPT
                   ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))
                   : nullptr);
    answer = {{"path", path ? json(path.get()) : json(nullptr)}};
  } else {
    const auto index = response >= 0 && static_cast<std::size_t>(response) < pending.buttons.size()
                           ? static_cast<std::size_t>(response)
                           : pending.dismissed_as;
    answer = {{"button", pending.buttons.empty() ? std::string("OK") : pending.buttons[index]}};
  }
  auto answered = std::move(pending.answered);
  // Destroying the dialog frees `pending` through the signal's closure.
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (answered) answered(std::move(answer));
}

GtkMessageType message_type(const json& dialog) {
  const auto level = dialog.value("level", std::string("info"));
  if (level == "warning") return GTK_MESSAGE_WARNING;
  if (level == "error") return GTK_MESSAGE_ERROR;
  return dialog.value("kind", std::string()) == "confirm" ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO;
}

GtkWidget* save_dialog(const json& dialog) {
  const auto title = dialog.value("title", std::string());
  GtkWidget* widget =
      gtk_file_chooser_dialog_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(widget);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, dialog.value("defaultName", std::string()).c_str());
  for (const auto& filter : dialog.value("filters", json::array())) {
    GtkFileFilter* kind = gtk_file_filter_new();  // floating: the chooser sinks it
    gtk_file_filter_set_name(kind, filter.value("name", std::string()).c_str());
    for (const auto& extension : filter.value("extensions", json::array())) {
      if (extension.is_string()) {
        gtk_file_filter_add_pattern(kind, ("*." + extension.get<std::string>()).c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, kind);
  }
  return widget;
}

}  // namespace

void present_dialog(const json& dialog, std::move_only_function<void(json answer)> answered) {
  auto pending = std::make_unique<Pending>();
  pending->answered = std::move(answered);
  GtkWidget* widget = nullptr;
  if (dialog.value("kind", std::string()) == "save") {
    pending->save = true;
    widget = save_dialog(dialog);
  } else {
    const auto title = dialog.value("title", std::string());
    widget = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, message_type(dialog),
                                    GTK_BUTTONS_NONE, "%s", title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(widget), "%s",
                                             dialog.value("message", std::string()).c_str());
    for (const auto& button : dialog.value("buttons", json::array())) {
      if (!button.is_string()) continue;
      gtk_dialog_add_button(GTK_DIALOG(widget), button.get<std::string>().c_str(),
                            static_cast<gint>(pending->buttons.size()));
      pending->buttons.push_back(button.get<std::string>());
    }
    if (!pending->buttons.empty()) pending->dismissed_as = pending->buttons.size() - 1;
  }
  gtk_window_set_keep_above(GTK_WINDOW(widget), TRUE);
  g_signal_connect_data(widget, "response", G_CALLBACK(on_response), pending.release(), forget,
                        GConnectFlags{});
  gtk_widget_show(widget);
}

}  // namespace tarnwick::shell::gtk

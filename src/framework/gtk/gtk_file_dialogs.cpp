// GtkFileChooserNative behind the framework's file dialogs.
#include "framework/gtk/gtk_file_dialogs.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>

#include "framework/gtk/main_thread.h"

namespace framework::gtk {

// One open pick: answered once, by the dialog's response or by cancel_pending().
struct GtkFileDialogs::Pending {
  // Held across both the check and set_value, because a response on the GTK main thread and
  // cancel_pending() on another thread may answer the same pick at once.
  std::mutex mutex;
  bool answered = false;
  std::promise<std::optional<PickedFile>> promise;

  void answer(std::optional<PickedFile> picked) {
    std::lock_guard lock(mutex);
    // The first answer wins. A second set_value on the same promise would throw std::future_error.
    if (answered) return;
    answered = true;
    promise.set_value(std::move(picked));
  }
};

namespace {

// A GTK 3 pattern is case-sensitive: "zip" becomes "*.[zZ][iI][pP]".
std::string case_blind_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    // std::isalpha and its relatives are undefined for negative values, which a plain char holding
    // a UTF-8 byte can have.
    auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      // In brackets a wildcard character stands for itself, so an extension "a*" gives "*.[aA][*]"
      // and not a pattern that matches more. Digits pass through unchanged: "7z" gives "*.7[zZ]".
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// The window the dialog belongs to: the active top-level, else the first visible one.
GtkWindow* parent_window() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* chosen = nullptr;
  for (GList* item = windows; item; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (gtk_window_is_active(window)) {
      chosen = window;
      break;
    }
    // Only a fallback, so the loop goes on: an active window later in the list still replaces it.
    // Popup windows are passed over here.
    if (!chosen && gtk_widget_get_visible(GTK_WIDGET(window)) &&
        gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL) {
      chosen = window;
    }
  }
  // Frees the list alone; the windows in it belong to GTK, so the returned pointer is borrowed.
  g_list_free(windows);
  return chosen;
}

// Prefers a local path and falls back to the URI for a location that has none. Both strings are
// copied into the result before g_free releases GTK's own.
std::optional<PickedFile> chosen_file(GtkFileChooser* chooser) {
  if (gchar* filename = gtk_file_chooser_get_filename(chooser)) {
    PickedFile picked{PickedFile::Kind::Path, filename};
    g_free(filename);
    return picked;
  }
  if (gchar* uri = gtk_file_chooser_get_uri(chooser)) {
    PickedFile picked{PickedFile::Kind::Uri, uri};
    g_free(uri);
    return picked;
  }
  return std::nullopt;
}

// Allocated in run() and freed by on_response. Its shared_ptr keeps the Pending valid for a late
// response, even after the waiting thread was cancelled and has returned.
struct DialogRun {
  std::shared_ptr<GtkFileDialogs::Pending> pending;
  GtkFileChooserNative* dialog = nullptr;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogRun> run(static_cast<DialogRun*>(data));
  std::optional<PickedFile> picked;
  // Any response other than accept leaves `picked` empty, which the caller receives as a cancelled
  // pick.
  if (response == GTK_RESPONSE_ACCEPT) picked = chosen_file(GTK_FILE_CHOOSER(dialog));
  run->pending->answer(std::move(picked));
  // Drops the reference that gtk_file_chooser_native_new() handed to run(); no parent window or
  // container owns a native dialog.
  g_object_unref(dialog);
}

}  // namespace

DialogResult<std::optional<PickedFile>> GtkFileDialogs::pick_open_file(const OpenFileOptions& options) {
  // The empty name and the false are placeholders: run() reads both only when saving.
  return run(false, options.title, options.filter, {}, false);
}

DialogResult<std::optional<PickedFile>> GtkFileDialogs::pick_save_file(const SaveFileOptions& options) {
  return run(true, options.title, options.filter, options.suggested_name, options.confirm_overwrite);
}

DialogResult<std::optional<PickedFile>> GtkFileDialogs::run(bool save, const std::string& title,
                                                            const std::optional<FileFilter>& filter,
                                                            const std::string& suggested_name,
                                                            bool confirm_overwrite) {
  if (on_main_thread()) {
    // The dialog needs the main loop that this thread would be blocking.
    return base::Err(std::string("a file dialog cannot be awaited on the main thread"));
  }
  auto pending = std::make_shared<Pending>();
  auto answer = pending->promise.get_future();
  {
    std::lock_guard lock(mutex_);
    // Finished picks are cleared out here, on the next call, so the list does not grow with each
    // dialog.
    std::erase_if(pending_, [](const std::weak_ptr<Pending>& p) { return p.expired(); });
    // Registered before the task is posted, so cancel_pending() can release the caller even if the
    // main loop never gets to show the dialog.
    pending_.push_back(pending);
  }
  // Everything is captured by value, since a cancelled run() can return, and its arguments go
  // away, before this task executes.
  post_to_main([pending, save, title, filter, suggested_name, confirm_overwrite] {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.empty() ? nullptr : title.c_str(), parent_window(),
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    if (filter) {
      GtkFileFilter* gtk_filter = gtk_file_filter_new();
      gtk_file_filter_set_name(gtk_filter, filter->name.c_str());
      for (const auto& extension : filter->extensions) {
        gtk_file_filter_add_pattern(gtk_filter, case_blind_pattern(extension).c_str());
      }
      gtk_file_chooser_add_filter(chooser, gtk_filter);  // the chooser takes the reference
    }
    if (save) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, confirm_overwrite ? TRUE : FALSE);
      if (!suggested_name.empty()) gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    auto* run = new DialogRun{pending, dialog};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), run);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
  try {
    // Blocks the calling thread until on_response or cancel_pending() answers. The local `pending`
    // keeps the promise alive meanwhile.
    return answer.get();
  } catch (const std::exception& e) {
    return base::Err(std::string("the file dialog failed: ") + e.what());
  }
}

void GtkFileDialogs::cancel_pending() {
  std::vector<std::shared_ptr<Pending>> open;
  {
    std::lock_guard lock(mutex_);
    for (auto& weak : pending_) {
      // A pick whose Pending is already gone needs no answer and is skipped.
      if (auto p = weak.lock()) open.push_back(std::move(p));
    }
    pending_.clear();
  }
  // Answered outside mutex_, on strong references taken under it. The dialog itself is not closed
  // here; its later response finds the pick answered and only cleans up.
  for (auto& p : open) p->answer(std::nullopt);
}

}  // namespace framework::gtk

// The system's file dialogs through GtkFileChooserNative (the desktop portal's dialog
// where one runs, GTK's own otherwise).
//
// Commands call from the serial command thread; the dialog itself lives on the GTK
// main thread, and the calling thread waits, without a deadline, until the user closes
// it. cancel_pending() answers every open pick as cancelled: the shell calls it before
// it stops the command thread, so a dialog left open at exit cannot hold that thread.
#pragma once

#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/core/file_dialog.h"

namespace framework::gtk {

class GtkFileDialogs : public framework::FileDialogs {
 public:
  DialogResult<std::optional<PickedFile>> pick_open_file(const OpenFileOptions& options) override;
  DialogResult<std::optional<PickedFile>> pick_save_file(const SaveFileOptions& options) override;
  void cancel_pending();

  struct Pending;

 private:
  DialogResult<std::optional<PickedFile>> run(bool save, const std::string& title,
                                              const std::optional<FileFilter>& filter,
                                              const std::string& suggested_name, bool confirm_overwrite);
  std::mutex mutex_;
  std::vector<std::weak_ptr<Pending>> pending_;
};

}  // namespace framework::gtk

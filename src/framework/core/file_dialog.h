// The system's file dialogs as commands see them: pick one existing file to open, or
// a place to save one. Modal: a pick returns once the user has closed the dialog.
//
// The program registers one FileDialogs as a shared state: the GTK one in the desktop
// program, a scripted one (a fixed answer or cancel) in the headless runner and tests.
// A dialog answers a local path or, for a file that is not local, a URI; a cancelled
// or closed dialog answers none. The caller turns a URI into a path with
// path_from_picked_uri when it needs one.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace framework {

// One named filter: files whose name ends in "." and one of the extensions
// (compared without regard to ASCII case).
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "zip"
};

struct OpenFileOptions {
  std::optional<FileFilter> filter;  // none: every file
  std::string title;                 // empty: the system's default
};

struct SaveFileOptions {
  std::optional<FileFilter> filter;
  std::string title;
  std::string suggested_name;  // the file name the dialog proposes
  // Asks the user before an existing file is chosen (and so will be replaced).
  bool confirm_overwrite = true;
};

// What the user chose.
struct PickedFile {
  enum class Kind { Path, Uri };
  Kind kind = Kind::Path;
  std::string value;
  bool operator==(const PickedFile&) const = default;
};

// A dialog that could not be shown at all (no display, no main loop): the text.
template <typename T>
using DialogResult = base::Result<T, std::string>;

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // none when the user cancelled or closed the dialog.
  virtual DialogResult<std::optional<PickedFile>> pick_open_file(const OpenFileOptions& options) = 0;
  virtual DialogResult<std::optional<PickedFile>> pick_save_file(const SaveFileOptions& options) = 0;
};

// The local path of a picked item. A "file" URI without a host or with the host
// "localhost" gives its decoded path; with another host, the network share path
// "//host/path". Anything else (another scheme, a relative or undecodable path)
// is refused with "URL is not a valid path".
base::Result<std::string, std::string> path_from_picked(const PickedFile& picked);

// Always gives the same answer, whatever the options: the headless runner's and the
// tests' dialogs. It keeps the options of the last pick for tests to look at.
class ScriptedFileDialogs : public FileDialogs {
 public:
  explicit ScriptedFileDialogs(std::optional<PickedFile> answer) : answer_(std::move(answer)) {}
  DialogResult<std::optional<PickedFile>> pick_open_file(const OpenFileOptions& options) override;
  DialogResult<std::optional<PickedFile>> pick_save_file(const SaveFileOptions& options) override;

  std::optional<OpenFileOptions> last_open() const;
  std::optional<SaveFileOptions> last_save() const;

 private:
  const std::optional<PickedFile> answer_;
  mutable std::mutex mutex_;
  std::optional<OpenFileOptions> last_open_;
  std::optional<SaveFileOptions> last_save_;
};

}  // namespace framework

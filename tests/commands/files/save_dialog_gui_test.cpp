// Saving to a file picked in the real GTK save dialog: a symbolic link picked there
// stays a link and its target gets the content; a file with a second hard link keeps
// it, and both names show the new content.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "commands/files/save_commands.h"
#include "framework/gtk/gtk_file_dialogs.h"

namespace {

namespace fs = std::filesystem;
constexpr auto kDeadline = std::chrono::seconds(30);

// Returns the last visible file chooser among the top-level windows, or null. Only the list is
// freed; the windows in it belong to GTK.
GtkDialog* shown_chooser() {
  GtkDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      found = GTK_DIALOG(item->data);
    }
  }
  g_list_free(windows);
  return found;
}

// Runs the main loop on the calling thread until done() holds, or gives up after the deadline. The
// iteration does not block when idle, so done() is looked at about every 5 ms.
template <typename F>
bool iterate_until(F done) {
  auto end = std::chrono::steady_clock::now() + kDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SaveDialogGui, APickedLinkAndAPickedHardLinkKeepWhatTheyAre) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  // Makes this thread the owner of the default main context. While it is unowned, GLib lets
  // another thread acquire it and run its work there, and GTK calls must stay on this thread.
  ASSERT_TRUE(g_main_context_acquire(nullptr));
  const fs::path dir = fs::temp_directory_path() / ("vantrelo-save-dialog-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "real.zip") << "old";
  // The target is relative, so it is resolved from the link's own folder.
  fs::create_symlink("real.zip", dir / "link.zip");
  std::ofstream(dir / "shared.zip") << "old";
  fs::create_hard_link(dir / "shared.zip", dir / "other-name.zip");

  struct Case {
    const char* picked;
    std::vector<const char*> showing_new;
  };
  const Case cases[] = {{"link.zip", {"link.zip", "real.zip"}}, {"shared.zip", {"shared.zip", "other-name.zip"}}};
  framework::gtk::GtkFileDialogs dialogs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picked);
    const std::string content = std::string("saved through ") + c.picked;
    // The save waits for the dialog's answer, so it runs on a second thread while this one keeps
    // the main loop going.
    auto saved = std::async(std::launch::async, [&] { return commands::files::save_file(dialogs, c.picked, content); });
    GtkDialog* chooser = nullptr;
    ASSERT_TRUE(iterate_until([&] { return (chooser = shown_chooser()) != nullptr; }));
    const std::string picked = (dir / c.picked).string();
    gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), picked.c_str());
    std::string selected;
    // The chooser takes up the file name only as its loop runs, and reports none or another until
    // then.
    const bool ready = iterate_until([&] {
      char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
      selected = name ? name : "";
      g_free(name);
      return selected == picked;
    });
    // The future from std::async waits in its destructor, so leaving the test with the dialog
    // unanswered would hang.
    if (!ready) dialogs.cancel_pending();  // the pick answers, and the saving thread ends
    ASSERT_TRUE(ready) << selected;
    // The chooser asks whether to replace the existing file, in a loop of its own:
    // answered from there.
    const guint replace = g_timeout_add(20, [](gpointer) -> gboolean {
      GList* windows = gtk_window_list_toplevels();
      for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
          gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_ACCEPT);
        }
      }
      g_list_free(windows);
      return G_SOURCE_CONTINUE;
    }, nullptr);
    // The replace timer must already be set here, because the question is asked from within this
    // call.
    gtk_dialog_response(chooser, GTK_RESPONSE_ACCEPT);
    // Polled rather than fetched with get(), which would stop the main loop the save still needs.
    ASSERT_TRUE(iterate_until([&] { return saved.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    g_source_remove(replace);
    auto result = saved.get();
    ASSERT_TRUE(result.ok()) << commands::display_command_error(result.error());
    EXPECT_TRUE(*result);
    for (const char* name : c.showing_new) EXPECT_EQ(read_file(dir / name), content) << name;
    // Waits for the old dialog to disappear, so the next case does not pick it up as its own.
    iterate_until([] { return shown_chooser() == nullptr; });
  }
  // Replacing the picked name with a new file would turn the link into a plain file and part the
  // two hard links; both checks would then fail.
  EXPECT_TRUE(fs::is_symlink(dir / "link.zip"));
  EXPECT_TRUE(fs::equivalent(dir / "shared.zip", dir / "other-name.zip"));
  fs::remove_all(dir);
}

}  // namespace

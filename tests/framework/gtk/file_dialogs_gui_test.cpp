// The GTK file dialogs: a pick from another thread shows the dialog on the main loop
// and answers what the user chose there, or none when the dialog is cancelled or the
// program cancels every open pick.
#include "framework/gtk/gtk_file_dialogs.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace {

using framework::PickedFile;
using Answer = framework::DialogResult<std::optional<PickedFile>>;
constexpr auto kDeadline = std::chrono::seconds(30);

// The file chooser window the native dialog shows (GTK's own when no portal runs).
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

// Runs the main loop until `done` holds or the deadline passes.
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

class GtkFileDialogsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // As gtk_main does: this thread owns the loop for good, so work posted from the
    // picking thread always waits for it instead of running where it was posted.
    ASSERT_TRUE(g_main_context_acquire(nullptr));
  }
  framework::gtk::GtkFileDialogs dialogs_;
};

TEST_F(GtkFileDialogsTest, AnswersTheChosenFile) {
  framework::OpenFileOptions options;
  options.filter = framework::FileFilter{"Vantrelo research", {"zip"}};
  auto answer = std::async(std::launch::async, [&] { return dialogs_.pick_open_file(options); });
  GtkDialog* chooser = nullptr;
  ASSERT_TRUE(iterate_until([&] { return (chooser = shown_chooser()) != nullptr; }));
  GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
  ASSERT_EQ(g_slist_length(filters), 1u);
  EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "Vantrelo research");
  g_slist_free(filters);
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("vantrelo-dialog-test-" + std::to_string(::getpid()) + ".zip")).string();
  const char* path = file.c_str();
  ASSERT_TRUE(g_file_set_contents(path, "x", 1, nullptr));
  ASSERT_TRUE(gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(chooser), path));
  ASSERT_TRUE(iterate_until([&] {
    char* selected = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    bool ready = selected != nullptr;
    g_free(selected);
    return ready;
  }));
  gtk_dialog_response(chooser, GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(iterate_until([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  Answer got = answer.get();
  ASSERT_TRUE(got.ok()) << got.error();
  ASSERT_TRUE(got->has_value());
  EXPECT_EQ(**got, (PickedFile{PickedFile::Kind::Path, path}));
  std::filesystem::remove(file);
}

TEST_F(GtkFileDialogsTest, CancelledOrAbandonedPicksAnswerNone) {
  auto cancelled = std::async(std::launch::async, [&] { return dialogs_.pick_open_file({}); });
  GtkDialog* chooser = nullptr;
  ASSERT_TRUE(iterate_until([&] { return (chooser = shown_chooser()) != nullptr; }));
  gtk_dialog_response(chooser, GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(iterate_until([&] { return cancelled.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  Answer got = cancelled.get();
  ASSERT_TRUE(got.ok());
  EXPECT_FALSE(got->has_value());

  framework::SaveFileOptions save;
  save.suggested_name = "research.zip";
  auto abandoned = std::async(std::launch::async, [&] { return dialogs_.pick_save_file(save); });
  ASSERT_TRUE(iterate_until([&] { return (chooser = shown_chooser()) != nullptr; }));
  g_autofree gchar* current_name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
  EXPECT_STREQ(current_name, "research.zip");
  EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser)));
  dialogs_.cancel_pending();  // as the shell does at exit
  ASSERT_EQ(abandoned.wait_for(kDeadline), std::future_status::ready);
  got = abandoned.get();
  ASSERT_TRUE(got.ok());
  EXPECT_FALSE(got->has_value());
  gtk_dialog_response(chooser, GTK_RESPONSE_CANCEL);
  iterate_until([] { return shown_chooser() == nullptr; });
}

// Waiting on the main thread would block the loop that runs the dialog: both kinds of
// pick refuse at once, say why, and show no dialog.
TEST_F(GtkFileDialogsTest, ThePickCannotWaitOnTheMainThread) {
  framework::SaveFileOptions save;
  save.suggested_name = "never.zip";
  for (Answer got : {dialogs_.pick_open_file({}), dialogs_.pick_save_file(save)}) {
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.error().find("main thread"), std::string::npos) << got.error();
  }
  for (int turn = 0; turn < 10; ++turn) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(shown_chooser(), nullptr);
}

}  // namespace

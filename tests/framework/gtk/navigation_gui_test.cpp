// The navigation policy in a real WebKitGTK view: a frame-only address clicked or sent
// a form in the top frame is refused and handed to the system, and one the page's
// script loads in the top frame is stopped; either way the page stays as it was.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/gtk/serial_executor.h"
#include "framework/gtk/webview_window.h"
#include "framework/gtk/support/page_reports.h"
#include "support/remove_folder.h"

namespace bridge_test {
const framework::gtk::AssetTable& test_page();
}

namespace {

using gui_test::turn_until;

constexpr std::string_view kFrameOnly = "https://live.frames.invalid/";

void turn_for(int ms) {
  turn_until([] { return false; }, ms);
}

// A press and release of the first button, delivered as the widget's own input.
void click(GtkWidget* widget, double x, double y) {
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  for (GdkEventType type : {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    if (type == GDK_MOTION_NOTIFY) {
      event->motion.window = GDK_WINDOW(g_object_ref(window));
      event->motion.time = GDK_CURRENT_TIME;
      event->motion.x = x;
      event->motion.y = y;
    } else {
      event->button.window = GDK_WINDOW(g_object_ref(window));
      event->button.time = GDK_CURRENT_TIME;
      event->button.x = x;
      event->button.y = y;
      event->button.button = 1;
      if (type == GDK_BUTTON_RELEASE) event->button.state = GDK_BUTTON1_MASK;
    }
    gdk_event_set_device(event, pointer);
    gtk_widget_event(widget, event);
    gdk_event_free(event);
    turn_for(50);
  }
}

class Navigation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    char tmpl[] = "/tmp/vantrelo-navigation-XXXXXX";
    data_ = ::mkdtemp(tmpl);
  }
  void TearDown() override {
    if (window_) window_->destroy();
    window_.reset();
    commands_.stop();
    if (!data_.empty()) test_support::remove_folder(data_);
  }

  void open(const std::string& start_path) {
    framework::gtk::WebviewWindowOptions o;
    o.assets = &bridge_test::test_page();
    o.start_path = start_path;
    o.data_dir = data_;
    o.width = 600;
    o.height = 400;
    o.min_width = 300;
    o.min_height = 200;
    o.accept_commands = false;
    const std::string app = o.app_scheme + "://localhost/";
    o.navigation_allowed = [app](std::string_view url) { return url == "about:blank" || url.starts_with(app); };
    o.frame_allowed = [](std::string_view url) { return url.starts_with(kFrameOnly); };
    o.open_external = [this](std::string_view url) { opened_.emplace_back(url); };
    window_ = framework::gtk::WebviewWindow::create(std::move(o), commands_);
    page_uri_ = app + start_path.substr(1);
    ASSERT_TRUE(window_->show().ok());
    ASSERT_TRUE(turn_until([this] { return shown(); }, 30000)) << uri();
  }
  std::string uri() const {
    const char* u = webkit_web_view_get_uri(window_->web_view());
    return u ? u : "";
  }
  // The test page, loaded and drawn.
  bool shown() const {
    const char* title = webkit_web_view_get_title(window_->web_view());
    return !webkit_web_view_is_loading(window_->web_view()) && uri() == page_uri_ && title &&
           std::string(title) == "nav";
  }

  std::filesystem::path data_;
  framework::gtk::SerialExecutor commands_;
  std::shared_ptr<framework::gtk::WebviewWindow> window_;
  std::string page_uri_;
  std::vector<std::string> opened_;

  // Opens `start_path`, clicks into the middle of the page and expects `opened` alone
  // handed to the system, the page staying as it was.
  void click_hands_over(const std::string& start_path, const std::string& opened) {
    open(start_path);
    turn_for(300);  // the page's layout settles
    click(GTK_WIDGET(window_->web_view()), 200, 150);
    ASSERT_TRUE(turn_until([this] { return !opened_.empty(); }, 10000)) << uri();
    turn_for(1500);
    EXPECT_EQ(opened_, std::vector<std::string>{opened});
    EXPECT_TRUE(shown()) << uri();
  }
};

TEST_F(Navigation, AClickOnAFrameOnlyLinkReachesTheSystemAndKeepsThePage) {
  click_hands_over("/nav.html", std::string(kFrameOnly) + "clicked");
}

TEST_F(Navigation, AFormSentToAFrameOnlyAddressReachesTheSystemAndKeepsThePage) {
  click_hands_over("/nav.html?form", std::string(kFrameOnly) + "form?q=wireless+charging");
}

TEST_F(Navigation, AScriptedTopFrameLoadOfAFrameOnlyAddressIsStopped) {
  open("/nav.html?scripted");
  // The address does not resolve: without the policy WebKit's error page would take
  // the page's place.
  turn_for(3000);
  EXPECT_TRUE(shown()) << uri();
  EXPECT_TRUE(opened_.empty());  // no click asked for it
}

}  // namespace

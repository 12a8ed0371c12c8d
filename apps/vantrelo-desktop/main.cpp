// vantrelo-desktop: the desktop program, the shell around the packed interface.
#include <csignal>

#include "framework/gtk/asset_table.h"
#include "shell/startup/run.h"

namespace vantrelo_interface {
const framework::gtk::AssetTable& packed_interface();
const framework::gtk::AssetTable& desktop_icons();
}

int main(int argc, char** argv) {
  // A child that closes its standard input must not end us when we write to it.
  std::signal(SIGPIPE, SIG_IGN);
  return shell::run(argc, argv, vantrelo_interface::packed_interface(), &vantrelo_interface::desktop_icons());
}

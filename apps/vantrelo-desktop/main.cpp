// vantrelo-desktop: the desktop program, the shell around the packed interface.
#include "framework/gtk/asset_table.h"
#include "shell/app/run.h"

namespace vantrelo_interface {
const framework::gtk::AssetTable& packed_interface();
}

int main(int argc, char** argv) { return shell::run(argc, argv, vantrelo_interface::packed_interface()); }

// The windows' icon: the application logo from the asset table, so the program shows its icon
// whether or not it was installed with the desktop's icon files.
#pragma once

namespace scrivlet::shell {

void set_default_window_icon();

}  // namespace scrivlet::shell

#include "shell/services/dialog_activity.h"

namespace scrivlet::shell {
namespace {

int showing_count = 0;  // main thread only, like every dialog

}  // namespace

bool shell_dialog_showing() { return showing_count > 0; }

DialogActivity::DialogActivity() { ++showing_count; }

DialogActivity::~DialogActivity() { --showing_count; }

}  // namespace scrivlet::shell

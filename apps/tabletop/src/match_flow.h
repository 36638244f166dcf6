// The table-service handlers: match flow, rounds, ranks and prizes, chat.
#pragma once

#include "wirepack/wirepack.h"

namespace tabletop {

class CTabletopDlg;

// Calls the handler of the message's id (the kind is not looked at);
// unknown ids do nothing.
void DispatchMatch(wirepack::IMsgReader* r, CTabletopDlg& dlg);

}  // namespace tabletop

// Tabletop.exe: the table frame.
#include "tabletop_app.h"

namespace tabletop {
namespace {
CTabletopApp g_app;
}
CTabletopApp& theApp() { return g_app; }
}  // namespace tabletop

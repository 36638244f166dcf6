// The application object of the frame's in-process test programs.
#include "tabletop_app.h"

namespace tabletop {
namespace {
CTabletopApp g_app;
}
CTabletopApp& theApp() { return g_app; }
}  // namespace tabletop

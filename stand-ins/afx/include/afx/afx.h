// The framework programs build their windows on: application object,
// windows with message maps, dialogs, controls, texts, pictures, HTTP.
#pragma once

#include "afx/app.h"
#include "afx/controls.h"
#include "afx/dialog.h"
#include "afx/dll.h"
#include "afx/http.h"
#include "afx/image.h"
#include "afx/str.h"
#include "afx/wnd.h"

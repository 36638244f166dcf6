// A still picture as an OLE object for the rich edit: it offers one bitmap
// as a GDI object, the only thing the pane asks of it when it draws.
// Stands in for a static picture object, which Wine's OLE cannot create.
#pragma once

#include <windows.h>
#include <ole2.h>

// A new object holding its own copy of the bitmap (reference count 1); null
// when the bitmap cannot be copied.
IOleObject* CreatePictureObject(HBITMAP bitmap);

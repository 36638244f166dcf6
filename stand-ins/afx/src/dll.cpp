/*
 * On load, records the library as the resource module and runs InitInstance, whose failure fails
 * the load; on unload, runs ExitInstance.
 */
#include "afx/dll.h"

#include "afx/app.h"

namespace afx {

BOOL DllMainEntry(HINSTANCE instance, DWORD reason) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        ::DisableThreadLibraryCalls(instance);
        SetResourceModule(instance);
        if (CWinApp* app = App()) return app->InitInstance() ? TRUE : FALSE;
        return TRUE;
    case DLL_PROCESS_DETACH:
        if (CWinApp* app = App()) app->ExitInstance();
        return TRUE;
    default:
        return TRUE;
    }
}

}  // namespace afx

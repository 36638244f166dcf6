#include "machine_report.h"

#include "lobby_app.h"
#include "lobby_sockets.h"
#include "protocol/session_messages.h"

#include <windows.h>
#include <ddraw.h>
#include <iphlpapi.h>
#include <objbase.h>
#include <setupapi.h>
#include <GL/gl.h>

#include <chrono>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr wchar_t kInstallKey[] = L"Software\\Playvane";
constexpr wchar_t kInstallValue[] = L"InsGUID";
constexpr DWORD kInstallIdChars = 256;

const GUID kDisplayClass = {0x4D36E968, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
const GUID kDirectDrawObject = {0xD7B70EE0, 0x4340, 0x11CF, {0xB0, 0x63, 0x00, 0x20, 0xAF, 0xC2, 0xCD, 0x35}};
const GUID kDirectDraw2 = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};

std::u16string U(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

std::u16string FromAnsi(const char* text) {
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 1) return {};
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, w.data(), n);
    w.resize(static_cast<std::size_t>(n - 1));
    return U(w);
}

// A window class of this program, registered by the first caller.
const wchar_t* RegisterProbeClass(const wchar_t* name, WNDPROC procedure, UINT style) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = name;
    ::RegisterClassExW(&wc);
    return name;
}

// A registry key closed when it goes.
struct Key {
    HKEY key = nullptr;
    ~Key() {
        if (key) ::RegCloseKey(key);
    }
};

// The total video memory DirectDraw reports for the default device; 0 when
// it cannot be asked.
std::uint64_t DirectDrawVideoMemory() {
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::uint64_t total = 0;
    IDirectDraw2* draw = nullptr;
    if (SUCCEEDED(::CoCreateInstance(kDirectDrawObject, nullptr, CLSCTX_ALL, kDirectDraw2, reinterpret_cast<void**>(&draw))) &&
        draw) {
        if (SUCCEEDED(draw->Initialize(nullptr))) {
            DDCAPS caps{};
            caps.dwSize = sizeof caps;
            if (SUCCEEDED(draw->GetCaps(&caps, nullptr))) total = caps.dwVidMemTotal;
        }
        draw->Release();
    }
    if (SUCCEEDED(com)) ::CoUninitialize();
    return total;
}

}  // namespace

std::u16string GetOsVersionText() {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return u"系统版本未知";
#pragma GCC diagnostic pop
    SYSTEM_INFO system{};
    ::GetNativeSystemInfo(&system);
    lobby::OsVersion v;
    v.nt = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    v.major = info.dwMajorVersion;
    v.minor = info.dwMinorVersion;
    v.build = info.dwBuildNumber;
    v.workstation = info.wProductType == VER_NT_WORKSTATION;
    v.suiteMask = info.wSuiteMask;
    v.servicePack = U(info.szCSDVersion);
    switch (system.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: v.cpu = lobby::OsVersion::Cpu::X64; break;
    case PROCESSOR_ARCHITECTURE_IA64: v.cpu = lobby::OsVersion::Cpu::Itanium; break;
    case PROCESSOR_ARCHITECTURE_INTEL: v.cpu = lobby::OsVersion::Cpu::X86; break;
    default: break;
    }
    if (v.major >= 6) {
        DWORD type = 0;
        if (::GetProductInfo(v.major, v.minor, 0, 0, &type)) v.productType = type;
    }
    v.serverR2 = v.major == 5 && v.minor == 2 && ::GetSystemMetrics(SM_SERVERR2) != 0;
    return lobby::WindowsVersionText(v);
}

std::u16string GetDisplayText() {
    HDEVINFO devices = ::SetupDiGetClassDevsW(&kDisplayClass, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) return u"无法获取显卡信息";
    std::u16string description;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
        // Only the last device enumerated is described.
        description.clear();
        wchar_t text[512] = {};
        DWORD type = 0;
        if (::SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_DEVICEDESC, &type, reinterpret_cast<BYTE*>(text),
                                                sizeof text - sizeof(wchar_t), nullptr) &&
            type == REG_SZ)
            description = U(text);
    }
    ::SetupDiDestroyDeviceInfoList(devices);
    return lobby::DisplayText(description, DirectDrawVideoMemory());
}

std::u16string GetOpenGlText() {
    static const wchar_t* const kClass = RegisterProbeClass(L"LobbyGlProbe", ::DefWindowProcW, CS_OWNDC);
    HWND window = ::CreateWindowExW(0, kClass, L"", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, ::GetModuleHandleW(nullptr),
                                    nullptr);
    if (!window) return u" GLubyte* NULL";
    HDC dc = ::GetDC(window);
    std::u16string text;
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = dc ? ::ChoosePixelFormat(dc, &pfd) : 0;
    if (format == 0) {
        char failed[64];
        wsprintfA(failed, " ChoosePixelFormat Failed =%d", static_cast<int>(::GetLastError()));
        text = FromAnsi(failed);
    } else {
        HGLRC context = nullptr;
        if (::SetPixelFormat(dc, format, &pfd)) context = ::wglCreateContext(dc);
        const GLubyte* version = nullptr;
        if (context && ::wglMakeCurrent(dc, context)) {
            version = ::glGetString(GL_VERSION);
            if (version) text = FromAnsi(reinterpret_cast<const char*>(version));
            ::wglMakeCurrent(nullptr, nullptr);
        }
        if (context) ::wglDeleteContext(context);
        if (!version) text = u" GLubyte* NULL";
    }
    if (dc) ::ReleaseDC(window, dc);
    ::DestroyWindow(window);
    return text;
}

std::u16string GetDirectXText() {
    Key key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\DirectX", 0, KEY_READ, &key.key) != ERROR_SUCCESS)
        return {};
    wchar_t value[128] = {};
    DWORD type = 0, size = sizeof value - sizeof(wchar_t);
    if (::RegQueryValueExW(key.key, L"Version", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return U(value);
}

std::u16string GetMemoryText() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status)) return lobby::MemoryText(0, 0);
    return lobby::MemoryText(status.ullTotalPhys, status.ullTotalVirtual);
}

std::u16string GetCpuText() {
    Key key;
    // Read access is all the probe needs.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0, KEY_READ,
                        &key.key) != ERROR_SUCCESS)
        return u"未知";
    BYTE value[100] = {};
    DWORD type = 0, size = sizeof value;
    if (::RegQueryValueExW(key.key, L"ProcessorNameString", nullptr, &type, value, &size) != ERROR_SUCCESS) return {};
    return lobby::ProcessorText(type, value, size);
}

std::u16string GetNetworkText() {
    ULONG size = sizeof(IP_ADAPTER_INFO);
    std::vector<BYTE> buffer(size);
    ULONG result = ::GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
    if (result == ERROR_BUFFER_OVERFLOW) {
        buffer.assign(size, 0);
        result = ::GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
    }
    if (result != ERROR_SUCCESS) return {};
    std::vector<lobby::NetworkAdapter> adapters;
    for (auto* a = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()); a; a = a->Next) {
        lobby::NetworkAdapter adapter;
        adapter.description = FromAnsi(a->Description);
        for (IP_ADDR_STRING* ip = &a->IpAddressList; ip; ip = ip->Next)
            adapter.addresses.push_back(FromAnsi(ip->IpAddress.String));
        adapters.push_back(std::move(adapter));
    }
    return lobby::NetworkText(adapters);
}

namespace {

// Under Wine the two probes of the display driver (DirectDraw's memory and
// the OpenGL version) set up OpenGL over the X connection that the window
// thread shares, and libX11 can deadlock two threads there for ever (seen:
// the window thread in ShowWindow and the probe thread in its first pixel
// format). There they run on the thread that starts the probes, from its
// message loop, behind what is already posted to it: the lobby starts them
// while its login window waits for the speed test, whose end is posted
// later, so the login itself pays nothing. On Windows all seven run on the
// probes' thread.
bool DisplayProbesOnTheUiThread() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void ProbeDisplay(lobby::MachineProbes& p) {
    p.display = GetDisplayText();
    p.openGl = GetOpenGlText();
}

void (*g_extraProbe)() = nullptr;

// The longest a report waits for the probes' thread.
constexpr auto kProbesWait = std::chrono::seconds(10);

lobby::MachineProbes ProbeMachine(bool withDisplay) {
    lobby::MachineProbes p;
    p.windows = GetOsVersionText();
    if (withDisplay) ProbeDisplay(p);
    p.directX = GetDirectXText();
    p.memory = GetMemoryText();
    p.processor = GetCpuText();
    p.network = GetNetworkText();
    return p;
}

// The machine does not change while the lobby runs: probed once, on a
// thread of its own started early (the OpenGL probe alone loads the GL
// libraries and makes a context), reported at each login. The thread is
// detached and holds the promise: nothing waits for it at the exit.
struct Probing {
    bool started = false;
    std::future<lobby::MachineProbes> running;  // not valid when the thread could not start
    bool displayHere = false;
    bool displayDone = false;
    bool waitedOut = false;
    bool done = false;
    lobby::MachineProbes result;  // the display texts first when they are probed here
};

Probing& Probes() {
    static Probing probing;
    return probing;
}

void ProbeDisplayHere() {
    Probing& probing = Probes();
    if (!probing.displayHere || probing.displayDone) return;
    probing.displayDone = true;
    ProbeDisplay(probing.result);
}

constexpr UINT kProbeDisplay = WM_APP;

BOOL CALLBACK PaintNow(HWND window, LPARAM) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return TRUE;
}

LRESULT CALLBACK DisplayProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kProbeDisplay) return ::DefWindowProcW(window, message, wParam, lParam);
    // What was sent to this thread is answered, and what it shows drawn,
    // before the probes hold it.
    MSG sent;
    ::PeekMessageW(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    ::EnumThreadWindows(::GetCurrentThreadId(), &PaintNow, 0);
    ProbeDisplayHere();
    ::DestroyWindow(window);
    return 0;
}

// Posts the display probes to this thread's message loop; false when they
// cannot be posted.
bool PostDisplayProbes() {
    static const wchar_t* const kClass = RegisterProbeClass(L"LobbyDisplayProbes", &DisplayProbeProc, 0);
    HWND window = ::CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (window && ::PostMessageW(window, kProbeDisplay, 0, 0)) return true;
    if (window) ::DestroyWindow(window);
    return false;
}

bool ThreadEnded(const Probing& probing) {
    return probing.running.valid() && probing.running.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

void StartMachineProbes() {
    Probing& probing = Probes();
    if (probing.started) return;
    probing.started = true;
    probing.displayHere = DisplayProbesOnTheUiThread();
    std::promise<lobby::MachineProbes> promise;
    std::future<lobby::MachineProbes> running = promise.get_future();
    try {
        std::thread([promise = std::move(promise), withDisplay = !probing.displayHere, extra = g_extraProbe]() mutable {
            lobby::MachineProbes p = ProbeMachine(withDisplay);
            if (extra) extra();
            promise.set_value(std::move(p));
        }).detach();
        probing.running = std::move(running);
    } catch (const std::system_error&) {
        // The first wait probes on its own thread instead.
    }
    if (probing.displayHere && !PostDisplayProbes()) ProbeDisplayHere();
}

bool MachineProbesEnded() {
    const Probing& probing = Probes();
    return probing.done || ((!probing.displayHere || probing.displayDone) && ThreadEnded(probing));
}

const lobby::MachineProbes& WaitForMachineProbes() {
    StartMachineProbes();
    Probing& probing = Probes();
    if (probing.done) return probing.result;
    ProbeDisplayHere();
    lobby::MachineProbes rest;
    if (probing.running.valid()) {
        // Messages sent to this thread's windows meanwhile are served. A
        // probe that hangs leaves its texts empty in this report.
        const auto until = std::chrono::steady_clock::now() + kProbesWait;
        while (probing.running.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            if (probing.waitedOut || std::chrono::steady_clock::now() >= until) {
                probing.waitedOut = true;  // later reports do not wait again
                return probing.result;
            }
            MSG message;
            ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        rest = probing.running.get();
    } else {
        rest = ProbeMachine(!probing.displayHere);
    }
    if (probing.displayHere) {
        rest.display = std::move(probing.result.display);
        rest.openGl = std::move(probing.result.openGl);
    }
    probing.result = std::move(rest);
    probing.done = true;
    return probing.result;
}

void SetExtraMachineProbe(void (*probe)()) { g_extraProbe = probe; }

std::wstring LoadInstallGuid() {
    Key key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kInstallKey, 0, KEY_QUERY_VALUE, &key.key) != ERROR_SUCCESS) return {};
    wchar_t value[kInstallIdChars + 1] = {};
    DWORD type = 0, size = kInstallIdChars * sizeof(wchar_t);
    if (::RegQueryValueExW(key.key, kInstallValue, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return std::wstring(value, ::wcsnlen(value, kInstallIdChars));
}

bool SaveInstallGuid(const std::wstring& id) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kInstallKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG written = ::RegSetValueExW(key, kInstallValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(id.c_str()),
                                          static_cast<DWORD>((id.size() + 1) * sizeof(wchar_t)));
    const LONG closed = ::RegCloseKey(key);
    return written == ERROR_SUCCESS && closed == ERROR_SUCCESS;
}

namespace {

// The installation id as stored, made and stored first when there is none;
// empty when it cannot be kept.
std::wstring InstallGuid() {
    std::wstring id = LoadInstallGuid();
    if (!id.empty()) return id;
    GUID made{};
    if (FAILED(::CoCreateGuid(&made))) return {};
    lobby::Guid guid;
    guid.data1 = made.Data1;
    guid.data2 = made.Data2;
    guid.data3 = made.Data3;
    for (int i = 0; i < 8; ++i) guid.data4[i] = made.Data4[i];
    const std::u16string formatted = lobby::FormatInstallId(guid);
    id.assign(formatted.begin(), formatted.end());
    return SaveInstallGuid(id) ? id : std::wstring();  // the next account login tries again
}

}  // namespace

void ReportInstallGuid(const std::wstring& macText) {
    const std::wstring id = InstallGuid();
    if (id.empty()) return;
    const CLobbyApp& app = App();
    protocol::CMD_GuidInfo info;
    info.strInstallId = U(id);
    info.nSourceId = app.sourceId;
    info.strSetupName = app.installerName;
    info.strMachine = U(macText) + lobby::BuildMachineText(WaitForMachineProbes());
    send_cmd(info, app.lobbySocket.get());
}

void SendMachineReport(std::int64_t userId) {
    const lobby::MachineProbes& p = WaitForMachineProbes();
    protocol::CMD_ClientSoftAndHardWareInfo report;
    report.strWindows = p.windows;
    report.strDisplay = p.display;
    report.strOpenGL = p.openGl;
    report.strDirectX = p.directX;
    report.strMemory = p.memory;
    report.strProcessor = p.processor;
    report.strNetwork = p.network;
    report.nUserId = userId;
    send_cmd(report, App().lobbySocket.get());
}

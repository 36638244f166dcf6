/*
 * Test helpers for the crash filters. MakeHeapSecrets puts a random token and a password's cipher
 * text on the heap, and CallFilter hands a filter a made-up access violation carrying this
 * thread's real registers. AllocationWatch points every loaded module's import slots for four heap
 * allocation functions at counting wrappers while it lives. DumpsIn, ReadFile, TakeNewDumps and
 * SecretsIn read what a filter wrote and search it for those secrets. The watch's state sits in
 * globals (g_entries, g_watched, g_allocations) that the constructor, the wrappers and Count
 * share, which is why only one watch may live at a time.
 */
#include "dump_probe.h"

#include "crypto/login_cipher.h"

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace crashdump::testing {

namespace {

// The text's bytes in memory order, two per unit, so a search matches text stored as UTF-16; on
// little-endian Windows u"ab" gives the four bytes 'a', 0, 'b', 0.
std::string Utf16Bytes(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

// Each byte becomes one UTF-16 unit, which is only correct for ASCII text such as the hex token.
std::u16string Widened(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

// Not inlined: its frame is gone when the filter runs.
__attribute__((noinline)) HeapSecrets MakeHeapSecrets() {
    std::random_device random;
    HeapSecrets secrets;
    secrets.token = std::make_unique<std::string>();
    // 32 characters, each one of the 16 hex digits picked by random() % 16.
    for (int i = 0; i < 32; ++i) secrets.token->push_back("0123456789abcdef"[random() % 16]);
    std::u16string password = u"pw-";
    // The password is "pw-" plus 12 random lowercase letters. It stays in this frame, and only its
    // cipher text is kept.
    for (int i = 0; i < 12; ++i) password.push_back(u'a' + random() % 26);
    // A failed encryption leaves an empty cipher, which the tests reject before searching.
    secrets.cipher = std::make_unique<std::u16string>(crypto::EncryptToHex(password).value_or(u""));
    return secrets;
}

// RtlCaptureContext records this thread's real registers, so the dump shows a genuine stack. The
// record names CallFilter as the faulting address and carries no parameters.
__attribute__((noinline)) LONG CallFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    CONTEXT context{};
    ::RtlCaptureContext(&context);
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = reinterpret_cast<void*>(&CallFilter);
    EXCEPTION_POINTERS pointers{&record, &context};
    return filter(&pointers);
}

namespace {

// The id of the thread whose allocations count; it is 0 while no watch is active.
std::atomic<DWORD> g_watched{0};
std::atomic<long> g_allocations{0};

using AllocFn = void*(WINAPI*)(HANDLE, DWORD, SIZE_T);
using ReAllocFn = void*(WINAPI*)(HANDLE, DWORD, void*, SIZE_T);

// The heap's allocation functions as the modules import them, each with
// the counting function that stands in for it.
struct HeapEntry {
    const wchar_t* module;
    const char* name;
    // The address GetProcAddress returns. When it is null, no slot is matched against this entry.
    void* original;
    void* counting;
};

// Only the watched thread counts, so other threads allocating during the watch change nothing.
// Both globals are atomic because the wrappers run on any thread.
void Note() {
    if (::GetCurrentThreadId() == g_watched) ++g_allocations;
}

// Indexed by each wrapper's template argument, so every wrapper finds its own original without a
// lookup.
HeapEntry g_entries[4];

// Counts the call, then forwards the same arguments to entry I's original and returns its result.
template <int I>
void* WINAPI CountingAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    Note();
    return reinterpret_cast<AllocFn>(g_entries[I].original)(heap, flags, size);
}

template <int I>
void* WINAPI CountingReAlloc(HANDLE heap, DWORD flags, void* block, SIZE_T size) {
    Note();
    return reinterpret_cast<ReAllocFn>(g_entries[I].original)(heap, flags, block, size);
}

// Every import slot of every loaded module.
template <typename Visit>
void ForEachImportSlot(Visit visit) {
    // A snapshot of this process's modules; if it fails, nothing is patched.
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, ::GetCurrentProcessId());
    if (snapshot == INVALID_HANDLE_VALUE) return;
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    for (BOOL ok = ::Module32FirstW(snapshot, &module); ok; ok = ::Module32NextW(snapshot, &module)) {
        BYTE* base = module.modBaseAddr;
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        if (dos->e_magic != IMAGE_DOS_SIGNATURE) continue;
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (imports.VirtualAddress == 0) continue;
        // The descriptor list ends at a descriptor whose Name is 0. Each FirstThunk array holds
        // the bound addresses and ends at a null slot.
        for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d)
            for (auto** slot = reinterpret_cast<void**>(base + d->FirstThunk); *slot; ++slot) visit(slot);
    }
    ::CloseHandle(snapshot);
}

// Import slots usually sit on read-only pages. The one pointer is made writable, written, and then
// given back its old protection.
void Put(void** slot, void* value) {
    DWORD old = 0;
    ::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
    *slot = value;
    ::VirtualProtect(slot, sizeof *slot, old, &old);
}

}  // namespace

// The slots are patched and recorded before g_watched is set, so the constructor's own push_back
// calls are never counted.
AllocationWatch::AllocationWatch(DWORD thread) {
    g_entries[0] = {L"ntdll.dll", "RtlAllocateHeap", nullptr, reinterpret_cast<void*>(&CountingAlloc<0>)};
    g_entries[1] = {L"ntdll.dll", "RtlReAllocateHeap", nullptr, reinterpret_cast<void*>(&CountingReAlloc<1>)};
    g_entries[2] = {L"kernel32.dll", "HeapAlloc", nullptr, reinterpret_cast<void*>(&CountingAlloc<2>)};
    g_entries[3] = {L"kernel32.dll", "HeapReAlloc", nullptr, reinterpret_cast<void*>(&CountingReAlloc<3>)};
    for (HeapEntry& e : g_entries)
        e.original = reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(e.module), e.name));
    // A slot that matches several entries takes the first one; the return stops the search once
    // the slot is patched.
    ForEachImportSlot([this](void** slot) {
        for (const HeapEntry& e : g_entries) {
            if (e.original == nullptr || *slot != e.original) continue;
            bent_.push_back({slot, e.original});
            Put(slot, e.counting);
            return;
        }
    });
    g_allocations = 0;
    g_watched = thread;
}

// Counting stops first, then each recorded slot gets back the address it held.
AllocationWatch::~AllocationWatch() {
    g_watched = 0;
    for (const Bent& b : bent_) Put(b.slot, b.original);
}

long AllocationWatch::Count() const { return g_allocations; }

// Full paths of the matches; empty when the folder is missing or holds no dumps.
std::vector<std::wstring> DumpsIn(const std::wstring& folder) {
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileW((folder + L"\\*.dmp").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return found;
    do found.push_back(folder + L"\\" + data.cFileName);
    while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return found;
}

// The whole file as bytes; empty when it cannot be opened.
std::string ReadFile(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> TakeNewDumps(const std::wstring& folder, const std::vector<std::wstring>& before) {
    std::vector<std::string> taken;
    for (const std::wstring& dump : DumpsIn(folder)) {
        // Paths are compared exactly, so `before` must list them in the same form DumpsIn builds.
        if (std::find(before.begin(), before.end(), dump) != before.end()) continue;
        taken.push_back(ReadFile(dump));
        ::DeleteFileW(dump.c_str());
    }
    return taken;
}

// Names come back in pattern order. The token followed by "|" and the cipher yields {"cipher
// text", "token"}.
std::vector<std::string> SecretsIn(const std::string& bytes, const HeapSecrets& secrets) {
    const std::string cipher(secrets.cipher->begin(), secrets.cipher->end());
    const struct {
        const char* name;
        std::string pattern;
    } patterns[] = {
        {"cipher text", cipher},
        {"cipher text (UTF-16)", Utf16Bytes(*secrets.cipher)},
        {"token", *secrets.token},
        {"token (UTF-16)", Utf16Bytes(Widened(*secrets.token))},
    };
    std::vector<std::string> found;
    for (const auto& p : patterns)
        if (bytes.find(p.pattern) != std::string::npos) found.push_back(p.name);
    return found;
}

}  // namespace crashdump::testing

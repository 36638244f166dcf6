// What the crash filters' tests share: secrets held on the heap the way the
// programs hold them, a filter called the way the system calls it, a watch on
// what the crashing thread allocates, and a look into the dump it wrote.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace crashdump::testing {

// A session token and a password's cipher text, made at run time (so no
// module holds them) and kept only on the heap.
struct HeapSecrets {
    std::unique_ptr<std::u16string> cipher;  // the login cipher's hex text of a password
    std::unique_ptr<std::string> token;      // a session token's text
};
HeapSecrets MakeHeapSecrets();

// Calls the filter with an access violation of this thread, as the system
// does; its result.
LONG CallFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

// Counts the heap allocations one thread makes while the watch lives: every
// loaded module's calls of the heap's allocation functions pass a counter.
// (Calls inside the system's heap module itself are not seen.) One watch at
// a time.
class AllocationWatch {
public:
    explicit AllocationWatch(DWORD thread = ::GetCurrentThreadId());
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;
    long Count() const;

private:
    struct Bent {
        void** slot;
        void* original;
    };
    std::vector<Bent> bent_;
};

// The ".dmp" files in the folder.
std::vector<std::wstring> DumpsIn(const std::wstring& folder);
std::string ReadFile(const std::wstring& path);
// The contents of the dumps in the folder that `before` does not list;
// they are removed from the disk.
std::vector<std::string> TakeNewDumps(const std::wstring& folder, const std::vector<std::wstring>& before);

// Which of the secrets the bytes hold, narrow or UTF-16, by name;
// empty when none.
std::vector<std::string> SecretsIn(const std::string& bytes, const HeapSecrets& secrets);

}  // namespace crashdump::testing

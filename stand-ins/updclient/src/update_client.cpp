/*
 * Checks an installation folder against a served check list and stages the files that differ from
 * it. RunUpdate checks both folders first, takes the list from the first address that serves it,
 * vets it, then compares each listed file with the installed copy by size and MD5 through Matches
 * and ReadFacts. Files to fetch are downloaded into the emptied staging folder and re-checked
 * against their listed size and digest, and the list itself is written last through WriteFile. A
 * failure after the emptying empties the folder again, and Progress forwards counts to the
 * caller's optional callback.
 */
#include "update_client.h"

#include "afx/http.h"
#include "checklist/checklist.h"
#include "checklist/update_options.h"
#include "crypto/md5.h"
#include "text/ansi.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace updclient {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kListName[] = L"update.cl";
constexpr wchar_t kStagedListName[] = L"update.cl.cache";
// 4 << 20 is 4,194,304 bytes, the cap on a downloaded check list.
constexpr size_t kMaxListBytes = 4u << 20;

// Copies unit by unit; on Windows wchar_t and char16_t are both 16 bits wide, so the UTF-16 units
// pass through unchanged.
std::u16string U16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }
std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

// The full path (".." resolved); empty when there is none.
std::wstring FullPath(const std::wstring& path) {
    std::error_code ec;
    // lexically_normal folds ".." away, so two spellings of one folder give the same string for
    // the folder check.
    const std::filesystem::path full = std::filesystem::absolute(path, ec).lexically_normal();
    return ec ? std::wstring() : full.wstring();
}

std::wstring WithSlash(std::wstring base) {
    if (!base.empty() && base.back() != L'/') base += L'/';
    return base;
}

// The path's UTF-8 bytes with "/" between folders and everything but the
// unreserved characters percent-encoded.
std::wstring UrlPath(const std::u16string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::wstring out;
    // Example: "a b\c.txt" gives "a%20b/c.txt"; each UTF-8 byte of a non-ASCII character becomes
    // its own %XX triplet, and a backslash byte never occurs inside a multi-byte sequence.
    for (unsigned char c : text::to_utf8(path)) {
        if (c == '\\') out += L'/';
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~')
            out += wchar_t(c);
        else {
            out += L'%';
            out += wchar_t(hex[c >> 4]);
            out += wchar_t(hex[c & 15]);
        }
    }
    return out;
}

std::string Hex(const crypto::Md5Digest& d) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // Example: byte 0x3c gives "3c", so the 16-byte digest becomes the 32 lower-case characters
    // the list holds.
    for (std::uint8_t b : d) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// Size and digest of a file; none when it cannot be read.
struct FileFacts {
    std::int64_t size = 0;
    std::string md5;
};
std::optional<FileFacts> ReadFacts(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    crypto::Md5Context ctx;
    crypto::Md5Init(ctx);
    FileFacts facts;
    std::vector<char> block(64 * 1024);
    // Reads 64 KiB blocks; gcount gives the length of the short last block, end of file ends the
    // loop, and bad() after it tells a read error from that end.
    while (in) {
        in.read(block.data(), std::streamsize(block.size()));
        const auto n = in.gcount();
        if (n <= 0) break;
        facts.size += n;
        crypto::Md5Update(ctx, {reinterpret_cast<const std::uint8_t*>(block.data()), size_t(n)});
    }
    if (in.bad()) return std::nullopt;
    facts.md5 = Hex(crypto::Md5Final(ctx));
    return facts;
}

bool Matches(const fs::path& file, const checklist::CheckListEntry& entry) {
    std::error_code ec;
    // The size from the file's metadata is compared first, so a file of the wrong size is rejected
    // without reading it; a failing file_size sets ec and rejects too.
    if (!fs::is_regular_file(file, ec) || std::int64_t(fs::file_size(file, ec)) != entry.size || ec) return false;
    const auto facts = ReadFacts(file);
    // The size is checked again because the bytes actually read can differ from the metadata.
    return facts && facts->size == entry.size && facts->md5 == entry.md5;
}

// Removes everything inside the folder (links themselves, never what they
// point to) and creates it when missing.
bool EmptyFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) return false;
    // Each entry goes with all its contents; the first failure stops and returns false, leaving
    // the later entries in place.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code rm;
        fs::remove_all(it->path(), rm);
        if (rm) return false;
    }
    return !ec;
}

// Writes bytes beside the file first, then puts them in its place.
bool WriteFile(const fs::path& file, const std::string& bytes) {
    fs::path part = file;
    // Writing to "<name>.part" and then renaming over the target means the final name only ever
    // holds the complete bytes.
    part += L".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush()) return false;
    }
    return MoveFileExW(part.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

// Holds the caller's callback and context; Report does nothing when no callback was given.
class Progress {
public:
    Progress(upd_progress_cb cb, void* context) : cb_(cb), context_(context) {}
    void Report(long long done, long long total) const {
        if (cb_) cb_(context_, done, total);
    }

private:
    upd_progress_cb cb_;
    void* context_;
};

}  // namespace

int RunUpdate(const UpdateRequest& r) {
    if (r.localDir.empty() || r.url.empty() || r.stageDir.empty()) return UPD_BAD_ARGS;
    const std::wstring local = FullPath(r.localDir);
    const std::wstring stage = FullPath(r.stageDir);
    // The folders are resolved and checked before anything is emptied, so a refused call leaves
    // every folder untouched.
    if (local.empty() || stage.empty() || checklist::CheckFolders(U16(local), U16(stage)) != checklist::FolderVerdict::ok)
        return UPD_BAD_ARGS;
    const Progress progress(r.progress, r.context);

    // The list, from the first address that serves it; files come from there too.
    std::vector<std::wstring> bases{WithSlash(r.url)};
    if (!r.urlAlt.empty()) bases.push_back(WithSlash(r.urlAlt));
    afx::HttpOptions listOptions;
    listOptions.maxBodyBytes = kMaxListBytes;
    std::string listBytes;
    bool fetched = false;
    for (size_t i = 0; i < bases.size() && !fetched; ++i) {
        afx::HttpResponse got = afx::HttpGet(bases[i] + kListName, listOptions);
        if (got.ok() && got.status == 200) {
            listBytes = std::move(got.body);
            fetched = true;
            // The serving address moves to the front, so it is the first one tried for every file.
            if (i != 0) std::swap(bases[0], bases[i]);
        }
    }
    if (!fetched) return UPD_NO_LIST;

    checklist::CheckList wanted;
    std::vector<checklist::Refusal> refused;
    // One refused entry rejects the whole list, as does an entry with no digest or a negative
    // size, since Matches and the download check need both.
    if (!checklist::ParseCheckList(listBytes, wanted, &refused) || !refused.empty()) return UPD_BAD_LIST;
    for (const auto& [path, entry] : wanted)
        if (entry.md5.empty() || entry.size < 0) return UPD_BAD_LIST;

    const fs::path localDir(local);
    checklist::CheckList installed;
    // The result is not checked; the installed list serves only to find files the new list drops.
    checklist::LoadCheckList(U16((localDir / kListName).wstring()), installed);

    std::vector<const checklist::CheckListEntry*> fetch;
    long long total = 0;
    for (const auto& [path, entry] : wanted) {
        if (Matches(localDir / W(path), entry)) continue;
        // These pointers into wanted stay valid because wanted is not changed after this loop.
        fetch.push_back(&entry);
        total += entry.size;
    }
    bool dropsFiles = false;
    // A file in the installed list but not in the new one makes an update even when nothing needs
    // fetching; then only the list is staged.
    for (const auto& [path, entry] : installed) dropsFiles = dropsFiles || !wanted.count(path);
    // Whatever an older run staged is stale now: the updater would move it all.
    const fs::path stageDir(stage);
    // Emptied before the current check, so a current installation also ends with an empty staging
    // folder.
    if (!EmptyFolder(stageDir)) return UPD_STAGING_FAILED;
    if (fetch.empty() && !dropsFiles) {
        progress.Report(0, 0);
        return UPD_CURRENT;
    }

    // A failed run leaves an empty staging folder, never a part of an update.
    const auto fail = [&](int result) {
        EmptyFolder(stageDir);
        return result;
    };
    // A total of 0 means "over" to the caller: progress is reported only
    // while there are bytes to fetch.
    long long done = 0;
    if (total > 0) progress.Report(done, total);
    for (const checklist::CheckListEntry* entry : fetch) {
        fs::path staged = stageDir / W(entry->path);
        staged += L".cache";
        std::error_code ec;
        fs::create_directories(staged.parent_path(), ec);
        if (ec) return fail(UPD_STAGING_FAILED);
        afx::HttpOptions options;
        // The body is capped at the listed size; whatever the server sends instead is caught by
        // the size and digest check below.
        options.maxBodyBytes = size_t(entry->size);
        bool got = false;
        for (const std::wstring& base : bases) {
            const afx::HttpResponse answer = afx::HttpGetToFile(base + UrlPath(entry->path), staged.wstring(), options);
            if (answer.ok() && answer.status == 200) {
                got = true;
                break;
            }
        }
        // The staged copy is re-read rather than trusting the transfer, so a truncated, oversized
        // or altered file fails the whole run.
        const auto facts = got ? ReadFacts(staged) : std::nullopt;
        if (!facts || facts->size != entry->size || facts->md5 != entry->md5) return fail(UPD_DOWNLOAD_FAILED);
        done += entry->size;
        if (total > 0) progress.Report(done, total);
    }
    // Written only after every file has passed, so update.cl.cache in the staging folder means the
    // staged set is complete.
    if (!WriteFile(stageDir / kStagedListName, listBytes)) return fail(UPD_STAGING_FAILED);
    // With files of 32, 44 and 11 bytes the calls are (0, 87), one per file with done rising to
    // 87, then this (87, 0).
    progress.Report(done, 0);
    return UPD_STAGED;
}

}  // namespace updclient

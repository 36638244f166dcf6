// Appending lines to a chat pane in a long match: the time per line near
// the 1,000th, 10,000th and 50,000th line and the process's memory, beside
// a plain rich edit grown the same way without a line cap (the reference),
// in the same run. At each mark the two take turns for five rounds of 20
// lines; the median per-line time of each is printed. The windows get their
// messages (and paint) after every `burst` lines, as a host does when lines
// arrive in bursts; a burst of 1 paints after every line.
//   chat_bench [lines=50000] [reference_lines=10000] [burst=10]
#include "chat.h"

#include <psapi.h>
#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 5, kRoundLines = 20;
int g_burst = 10;
int g_appended = 0;

double Micros() {
    LARGE_INTEGER f, c;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) * 1e6 / static_cast<double>(f.QuadPart);
}

void Pump() {
    if (++g_appended % g_burst != 0) return;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

double PrivateMiB() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
    return static_cast<double>(counters.PagefileUsage) / (1 << 20);
}

std::wstring Line(int n) { return L"[快乐牛仔]说：这一局的牌真不错，第 " + std::to_wstring(n) + L" 句"; }

HWND TopWindow(int x, const wchar_t* title) {
    return ::CreateWindowExW(0, L"STATIC", title, WS_POPUP | WS_VISIBLE, x, 0, 360, 420, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

// The chat pane, as the table frame writes a received line.
class PaneDoc {
public:
    PaneDoc() : host_(TopWindow(0, L"pane")), pane_(chat_create(host_, 101)) { ::MoveWindow(pane_, 0, 0, 360, 420, TRUE); }
    bool Ok() const { return pane_ != nullptr; }
    void Append(int n) {
        chat_output(pane_, Line(n).c_str(), true, 0xA0B9D4, nullptr);
        Pump();
    }

private:
    HWND host_;
    HWND pane_;
};

// A plain visible rich edit appended with the same messages, no cap.
class PlainDoc {
public:
    PlainDoc() : host_(TopWindow(400, L"plain")) {
        edit_ = ::CreateWindowExW(0, L"RichEdit20W", L"",
                                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, 0, 0,
                                  360, 420, host_, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(edit_, EM_EXLIMITTEXT, 0, 64 << 20);
    }
    // Frees its document, so that it burdens no later measurement.
    void Close() {
        ::DestroyWindow(host_);
        Pump();
    }
    void Append(int n) {
        ::SendMessageW(edit_, WM_SETREDRAW, FALSE, 0);
        const std::wstring text = Line(n) + L"\n";
        GETTEXTLENGTHEX query{GTL_NUMCHARS | GTL_PRECISE, 1200};
        const LONG start = static_cast<LONG>(::SendMessageW(edit_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0));
        CHARRANGE at{start, start};
        ::SendMessageW(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&at));
        ::SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
        CHARRANGE all{start, -1};
        ::SendMessageW(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
        CHARFORMAT2W format{};
        format.cbSize = sizeof(format);
        format.dwMask = CFM_COLOR;
        format.crTextColor = 0xA0B9D4;
        ::SendMessageW(edit_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        ::SendMessageW(edit_, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(edit_, nullptr, FALSE);
        ::PostMessageW(edit_, WM_VSCROLL, SB_BOTTOM, 0);
        Pump();
    }

private:
    HWND host_;
    HWND edit_ = nullptr;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::max(1200, std::atoi(argv[1])) : 50000;
    const int referenceLines = argc > 2 ? std::max(1200, std::atoi(argv[2])) : 10000;
    g_burst = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, kRoundLines) : 10;
    ::LoadLibraryW(L"RICHED20.DLL");
    PaneDoc pane;
    PlainDoc plain;
    if (!pane.Ok()) {
        std::fprintf(stderr, "chat_bench: no pane\n");
        return 1;
    }
    std::vector<int> marks;
    for (int m : {1000, 10000, 50000})
        if (m <= lines) marks.push_back(m);
    if (marks.back() != lines) marks.push_back(lines);

    std::printf("%-10s %14s %14s %10s %12s\n", "line", "pane us/line", "plain us/line", "plain/pane", "commit MiB");
    double firstPane = 0, lastPane = 0;
    int n = 0;
    for (size_t m = 0; m < marks.size(); ++m) {
        const int mark = marks[m];
        const int batch = kRounds * kRoundLines;
        for (; n < mark - batch; ++n) {
            pane.Append(n);
            if (mark <= referenceLines) plain.Append(n);
        }
        const bool withPlain = mark <= referenceLines;
        std::vector<double> paneTimes, plainTimes;
        for (int round = 0; round < kRounds; ++round) {
            double t = Micros();
            for (int k = 0; k < kRoundLines; ++k) pane.Append(n + k);
            paneTimes.push_back((Micros() - t) / kRoundLines);
            if (withPlain) {
                t = Micros();
                for (int k = 0; k < kRoundLines; ++k) plain.Append(n + k);
                plainTimes.push_back((Micros() - t) / kRoundLines);
            }
            n += kRoundLines;
        }
        const double p = Median(paneTimes);
        if (firstPane == 0) firstPane = p;
        lastPane = p;
        if (withPlain) {
            const double r = Median(plainTimes);
            std::printf("%-10d %14.0f %14.0f %10.2f %12.1f\n", mark, p, r, r / p, PrivateMiB());
        } else {
            std::printf("%-10d %14.0f %14s %10s %12.1f\n", mark, p, "-", "-", PrivateMiB());
        }
        std::fflush(stdout);
        if (withPlain && (m + 1 == marks.size() || marks[m + 1] > referenceLines)) plain.Close();
    }
    std::printf("pane: line %d costs %.2fx line %d (goal: at most 2x)\n", marks.back(), lastPane / firstPane, marks.front());
    return 0;
}

// crashSample fault|abort|together|deaf|log|tell: crashes in the named way, or prints the paths of
// the new reports.

#include "platform/CrashReports.h"
#include "platform/LogTail.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <windows.h>

namespace {

[[gnu::noinline]] void writeToNowhere() {
    volatile int* volatile nowhere = reinterpret_cast<int*>(0x10);
    *nowhere = 1;
}

// Two threads at the same moment.
void crashTogether() {
    std::atomic<int> ready{0};
    const auto crash = [&ready] {
        ++ready;
        while (ready < 2) {
        }
        writeToNowhere();
    };
    std::thread other(crash);
    crash();
}

// The standard error is a pipe that is full, and that nobody reads.
void stuffStandardError() {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, nullptr, 0);
    DWORD mode = PIPE_NOWAIT;
    SetNamedPipeHandleState(writeEnd, &mode, nullptr, nullptr);
    const std::array<char, 64> text{};
    DWORD written = 1;
    while (written > 0 &&
           WriteFile(writeEnd, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0) {
    }
    mode = PIPE_WAIT;
    SetNamedPipeHandleState(writeEnd, &mode, nullptr, nullptr);
    SetStdHandle(STD_ERROR_HANDLE, writeEnd);
}

// As the Qt logger does without a console.
void logToDebugger() {
    OutputDebugStringW(L"a wide line, \u4e2d\u6587\r\n");
    OutputDebugStringA("a narrow line\n");
    OutputDebugStringA("a narrow line\n");
    OutputDebugStringW((L"first of three\n" + std::wstring(5000, L'x') + L"\nlast of three\n").c_str());
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string_view way = argc == 2 ? argv[1] : "";
    // No window that waits for somebody.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    keepLogTail();
    reportCrashes({"VEXO", "Crash test", "1.2.3"});
    logTail().append("a line before the crash");
    logTail().append("opens http://user:secret@vexo.example/?secret");
    if (way == "fault") {
        writeToNowhere();
    } else if (way == "abort") {
        std::abort();
    } else if (way == "together") {
        crashTogether();
    } else if (way == "deaf") {
        stuffStandardError();
        writeToNowhere();
    } else if (way == "log") {
        logToDebugger();
        writeToNowhere();
    }
    for (const QString& path : newCrashReports()) {
        std::printf("%s\n", path.toUtf8().constData());
    }
    return 0;
}

// Processes that crash, each in its own way, and the report that stays.

#include "platform/CrashReports.h"
#include "platform/LogTail.h"
#include "platform/ThreadName.h"
#include "tests/support/Await.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

QDir reportFolder() {
    return {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            "/VEXO/Crash test/crashes"};
}

class CrashReportsDeathTest : public testing::Test {
protected:
    void SetUp() override { reportFolder().removeRecursively(); }

    // The signal that ends a process which reports its crashes and runs `course`; 0 where it does not crash.
    // Its parent has left it `answer` to the signals of crashes.
    static int endOf(const std::function<void()>& course, sighandler_t answer = SIG_DFL) {
        const pid_t child = fork();
        if (child == 0) {
            // Not the ways of a sanitizer.
            for (const int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
                std::signal(number, answer);
            }
            keepLogTail();
            reportCrashes({"VEXO", "Crash test", "1.2.3"});
            course();
            std::_Exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

    static QString onlyReport() {
        const QStringList names = reportFolder().entryList(QDir::Files);
        EXPECT_EQ(names.size(), 1);
        QFile file(names.isEmpty() ? QString() : reportFolder().filePath(names.first()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static void expectInReport(const QString& report, const char* pattern) {
        const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
        EXPECT_TRUE(expression.match(report).hasMatch()) << pattern << "\n" << report.toStdString();
    }
};

// What a compiler calls where a frame's guard value is damaged.
extern "C" [[noreturn]] void endForDamagedStack() asm("__stack_chk_fail");

[[gnu::noinline]] void writeToNowhere() {
    volatile int* volatile nowhere = reinterpret_cast<int*>(0x10);
    *nowhere = 1;
}

// A sanitizer would look at the function first.
__attribute__((noinline, no_sanitize("undefined"))) void callNothing() {
    void (*volatile nothing)() = nullptr;
    nothing();
}

volatile bool goesOn = true;

// Each call needs the next one's result, so that none is left out.
[[gnu::noinline]] int useStack(int depth) {
    std::array<volatile char, 512> room{};
    room[static_cast<std::size_t>(depth % 512)] = 1;
    return goesOn ? useStack(depth + 1) + room[0] : 0;
}

[[gnu::noinline]] void overflow() {
    std::printf("%d", useStack(0));
}

} // namespace

TEST_F(CrashReportsDeathTest, FaultIsReportedWithItsAddressAndPlace) {
    EXPECT_EQ(endOf(writeToNowhere), SIGSEGV);
    const QString report = onlyReport();
    EXPECT_TRUE(report.startsWith("Crash test 1.2.3 crashed\nsignal: 11 SIGSEGV, code 1, address 0x10\n"))
        << report.toStdString();
    expectInReport(report, "^#0 /.*/platform_linux_crash_test \\+ 0x[0-9a-f]+ \\(build id [0-9a-f]+\\)$");
    EXPECT_TRUE(report.endsWith("end of the report\n"));
}

TEST_F(CrashReportsDeathTest, UncaughtExceptionIsReportedWithItsText) {
    EXPECT_EQ(endOf([] {
                  // Not the test's own way with exceptions.
                  std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
              }),
              SIGABRT);
    const QString report = onlyReport();
    expectInReport(report, "^signal: 6 SIGABRT, code -?\\d+$");
    expectInReport(report, "^  .*nobody catches this$");
}

TEST_F(CrashReportsDeathTest, OverflowOfTheStackIsReportedFromBothEnds) {
    EXPECT_EQ(endOf(overflow), SIGSEGV);
    const QString report = onlyReport();
    expectInReport(report, "^#63 .*\n\\.\\.\\. \\d+ frames left out\n#\\d+ ");
    EXPECT_TRUE(report.endsWith("end of the report\n"));
}

TEST_F(CrashReportsDeathTest, OverflowInAThreadWithANameIsReported) {
    EXPECT_EQ(endOf([] {
                  std::thread([] {
                      nameThisThread("Overflowing");
                      overflow();
                  }).join();
              }),
              SIGSEGV);
    expectInReport(onlyReport(), "^process: \\d+, thread \\d+ \"Overflowing\"$");
}

TEST_F(CrashReportsDeathTest, SeveralThreadsThatCrashAtOnceMakeOneReport) {
    for (int round = 0; round < 10; ++round) {
        reportFolder().removeRecursively();
        EXPECT_EQ(endOf([] {
                      std::atomic<int> ready{0};
                      const auto crash = [&ready] {
                          ++ready;
                          while (ready < 3) {
                          }
                          writeToNowhere();
                      };
                      std::thread first(crash);
                      std::thread second(crash);
                      crash();
                  }),
                  SIGSEGV);
        EXPECT_TRUE(onlyReport().endsWith("end of the report\n"));
    }
}

TEST_F(CrashReportsDeathTest, CallOfNothingIsReported) {
    EXPECT_EQ(endOf(callNothing), SIGSEGV);
    const QString report = onlyReport();
    expectInReport(report, "^#0 0x0 \\(in no module\\)$");
    EXPECT_TRUE(report.endsWith("end of the report\n"));
}

TEST_F(CrashReportsDeathTest, LastWordsOfTheCLibraryAreInTheReport) {
    EXPECT_EQ(endOf(endForDamagedStack), SIGABRT);
    expectInReport(onlyReport(), "^message: \\*\\*\\* stack smashing detected \\*\\*\\*: terminated$");
}

TEST_F(CrashReportsDeathTest, LineOfTheLogWithoutItsEndIsInTheReport) {
    EXPECT_EQ(endOf([] {
                  std::fputs("a whole line\nnothing comes after th", stderr);
                  writeToNowhere();
              }),
              SIGSEGV);
    expectInReport(onlyReport(), "^  a whole line\n  nothing comes after th$");
}

TEST_F(CrashReportsDeathTest, SignalThatIsIgnoredAndSentByAnotherProcessHasNoEffect) {
    const auto course = [] {
        const pid_t self = getpid();
        const pid_t other = fork();
        if (other == 0) {
            kill(self, SIGSEGV);
            std::_Exit(0);
        }
        waitpid(other, nullptr, 0);
        // No time limit of a report ends the process later.
        std::raise(alarm(0) == 0 ? SIGKILL : SIGTERM);
    };
    EXPECT_EQ(endOf(course, SIG_IGN), SIGKILL);
    EXPECT_TRUE(reportFolder().isEmpty());
}

TEST_F(CrashReportsDeathTest, CrashOfAProgramThatIgnoresTheSignalIsReported) {
    EXPECT_EQ(endOf(writeToNowhere, SIG_IGN), SIGSEGV);
    EXPECT_TRUE(onlyReport().endsWith("end of the report\n"));
    reportFolder().removeRecursively();
    EXPECT_EQ(endOf([] { std::abort(); }, SIG_IGN), SIGABRT);
    EXPECT_TRUE(onlyReport().endsWith("end of the report\n"));
}

#ifdef __x86_64__
TEST_F(CrashReportsDeathTest, CrashWithinTheReportEndsTheProcessAndKeepsWhatIsWritten) {
    EXPECT_EQ(endOf([] {
                  logTail().append("before the stack was lost");
                  asm volatile("xor %%esp, %%esp\n\txor %%ebp, %%ebp\n\tmovl $1, 0" ::: "memory");
              }),
              SIGSEGV);
    const QString report = onlyReport();
    expectInReport(report, "^  before the stack was lost$");
    expectInReport(report, "^#0 /");
    EXPECT_FALSE(report.endsWith("end of the report\n"));
}
#endif

TEST_F(CrashReportsDeathTest, ChildOfTheProcessReportsNothing) {
    EXPECT_EQ(endOf([] {
                  if (fork() == 0) {
                      writeToNowhere();
                  }
                  int status = 0;
                  wait(&status);
                  std::raise(WIFSIGNALED(status) ? SIGKILL : SIGTERM);
              }),
              SIGKILL);
    EXPECT_FALSE(reportFolder().exists() && !reportFolder().isEmpty());
}

TEST_F(CrashReportsDeathTest, NewReportsAreToldOnce) {
    EXPECT_EQ(endOf(writeToNowhere), SIGSEGV);
    const QString name = reportFolder().entryList(QDir::Files).value(0);
    const auto expectTold = [](const QStringList& wanted) {
        const bool isRight = newCrashReports() == wanted;
        std::raise(isRight ? SIGKILL : SIGTERM);
    };
    EXPECT_EQ(endOf([&] { expectTold({reportFolder().filePath(name)}); }), SIGKILL);
    EXPECT_EQ(endOf([&] { expectTold({}); }), SIGKILL);
    EXPECT_TRUE(reportFolder().exists(name));
}

// The name has the time of the start: a program that has run for long crashes after those that came later.
TEST_F(CrashReportsDeathTest, LatestCrashesAreKeptAndThoseThatNobodyWasToldOfBeforeOthers) {
    constexpr int kFirst = 10;
    constexpr int kEnd = 30;
    constexpr int kFirstKept = 23; // of those that were told of
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    QStringList untold;
    QStringList kept;
    ASSERT_TRUE(reportFolder().mkpath("."));
    for (int number = kFirst; number < kEnd; ++number) {
        QFile file(reportFolder().filePath(
            QStringLiteral("crash-20200101-0000%1-1.txt").arg(kEnd - number + kFirst)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(start.addSecs(number), QFileDevice::FileModificationTime));
        // All but the oldest three and the newest three have been told of.
        const bool isNew = number < kFirst + 3 || number >= kEnd - 3;
        if (isNew) {
            untold.append(file.fileName());
        } else {
            ASSERT_TRUE(file.setPermissions(QFile::ReadOwner));
        }
        if (isNew || number >= kFirstKept) {
            kept.append(file.fileName());
        }
    }
    EXPECT_EQ(endOf([&untold] { std::raise(newCrashReports() == untold ? SIGKILL : SIGTERM); }), SIGKILL);
    QStringList left;
    for (const QString& name : reportFolder().entryList(QDir::Files)) {
        left.append(reportFolder().filePath(name));
    }
    kept.sort();
    EXPECT_EQ(left, kept);
    EXPECT_EQ(left.size(), kMostCrashReports);
}

TEST_F(CrashReportsDeathTest, FilesOfOtherNamesAreNeitherToldOfNorRemoved) {
    const QStringList others{"crash-\nforged.txt",          "crash-20200101-000000-1\n.txt",
                             "crash-20200101-000000-.txt",  "crash-20200101-00000-12.txt",
                             "crash-2020010x-000000-1.txt", "crash-20200101-000000-1.txt.txt",
                             "xcrash-20200101-000000-1.txt"};
    const QString report = reportFolder().filePath("crash-20200101-000000-12.txt");
    ASSERT_TRUE(reportFolder().mkpath("."));
    for (const QString& name : others) {
        ASSERT_TRUE(QFile(reportFolder().filePath(name)).open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile(report).open(QIODevice::WriteOnly));
    EXPECT_EQ(endOf([&report] { std::raise(newCrashReports() == QStringList(report) ? SIGKILL : SIGTERM); }),
              SIGKILL);
    for (const QString& name : others) {
        EXPECT_TRUE(reportFolder().exists(name)) << name.toStdString();
    }
}

TEST_F(CrashReportsDeathTest, SecretsInAddressesAreLeftOut) {
    EXPECT_EQ(endOf([] {
                  std::fputs("opens \"http://user:secret@vexo.example/page?token=secret\"\n", stderr);
                  std::fputs("unfinished http://user:secret", stderr);
                  writeToNowhere();
              }),
              SIGSEGV);
    const QString report = onlyReport();
    EXPECT_FALSE(report.contains("secret")) << report.toStdString();
    EXPECT_TRUE(report.contains("\n  opens \"http://***@vexo.example/page?***\"\n")) << report.toStdString();
    EXPECT_TRUE(report.contains("\n  unfinished http://user:***\n")) << report.toStdString();
}

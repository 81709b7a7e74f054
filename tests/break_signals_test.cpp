// The terminal's signals as the user break, in a child process of its own:
// the first sets the flag and the run goes on, a second ends the process at
// once by that signal, and a closed pipe is an error of the write.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "hosts/shared/break_signals.h"
#include "hosts/shared/output_file.h"

namespace {

volatile std::sig_atomic_t flag = 0;

TEST(BreakSignals, FirstIsABreakSecondEndsAtOnce) {
    struct Case {
        int first, second;
    } cases[] = {{SIGINT, SIGINT}, {SIGTERM, SIGHUP}, {SIGHUP, SIGINT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.first)) + ", then " + strsignal(c.second));
        pid_t pid = fork();
        if (pid == 0) {
            TakeSignalsAsUserBreak(&flag);
            int pipeEnds[2];
            if (pipe(pipeEnds) != 0) _exit(10);
            close(pipeEnds[0]);
            if (write(pipeEnds[1], "x", 1) != -1 || errno != EPIPE) _exit(11);
            raise(c.first);
            if (flag != 1) _exit(12);
            raise(c.second);
            _exit(13);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_FALSE(WIFEXITED(status)) << "ended with exit code " << WEXITSTATUS(status);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.second);
    }
}

// A second signal while a file is written waits for the write: the file is
// whole (or, had the write failed, gone), no temporary file is left, and
// then the process ends by that signal.
TEST(BreakSignals, ASecondSignalWaitsForTheFileBeingWritten) {
    char pattern[] = "/tmp/wallview-signals-XXXXXX";
    std::filesystem::path folder = mkdtemp(pattern);
    const std::size_t size = 64u * 1024 * 1024;
    pid_t pid = fork();
    if (pid == 0) {
        TakeSignalsAsUserBreak(&flag);
        raise(SIGINT);
        std::vector<char> bytes(size, 'w');
        // The second one comes while the bytes are on their way.
        std::thread second([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            kill(getpid(), SIGINT);
        });
        second.detach();
        std::string error;
        bool written = WriteFileWhole((folder / "plan").string(), bytes.data(), bytes.size(), error);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        _exit(written ? 20 : 21);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "ended with " << status;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"plan"}) << "the file whole, nothing beside it";
    std::error_code ignored;
    EXPECT_EQ(std::filesystem::file_size(folder / "plan", ignored), size);
    std::filesystem::remove_all(folder, ignored);
}

// A file being streamed (a video) is removed when a second signal ends the
// process, and stays when none does.
TEST(BreakSignals, ASecondSignalRemovesTheFileBeingStreamed) {
    char pattern[] = "/tmp/wallview-signals-XXXXXX";
    std::filesystem::path folder = mkdtemp(pattern);
    const std::string path = (folder / ".v.mkv.abcdef").string();
    for (int signals : {1, 2}) {
        SCOPED_TRACE(std::to_string(signals) + " signals");
        pid_t pid = fork();
        if (pid == 0) {
            TakeSignalsAsUserBreak(&flag);
            FILE* file = std::fopen(path.c_str(), "w");
            if (file == nullptr) _exit(10);
            std::fclose(file);
            RemoveOnSecondBreak(path.c_str());
            for (int i = 0; i < signals; ++i) raise(SIGTERM);
            _exit(flag == 1 ? 0 : 11);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (signals == 1) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_TRUE(std::filesystem::exists(path));
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace

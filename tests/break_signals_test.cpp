// The terminal's signals as the user break, in a child process of its own:
// the first sets the flag and the run goes on, a second ends the process at
// once by that signal, and a closed pipe is an error of the write.
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

#include "hosts/shared/break_signals.h"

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

}  // namespace

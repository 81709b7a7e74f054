// Closed standard descriptors are opened on /dev/null before anything else,
// in a child process of its own; open ones are left as they are.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hosts/shared/standard_descriptors.h"

namespace {

bool IsDevNull(int fd) {
    struct stat null, info;
    return stat("/dev/null", &null) == 0 && fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) &&
           info.st_rdev == null.st_rdev;
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNull) {
    struct Case {
        const char* why;
        bool closed[3];
    } cases[] = {
        {"all three closed", {true, true, true}},
        {"standard error closed", {false, false, true}},
        {"standard input closed", {true, false, false}},
        {"none closed", {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        pid_t pid = fork();
        if (pid == 0) {
            // What stays open is a pipe, to tell it from /dev/null.
            int ends[2];
            if (pipe(ends) != 0) _exit(10);
            for (int fd = 0; fd <= 2; ++fd) {
                if (c.closed[fd]) {
                    close(fd);
                } else {
                    dup2(fd == 0 ? ends[0] : ends[1], fd);
                }
            }
            close(ends[0]);
            close(ends[1]);
            OpenStandardDescriptors();
            for (int fd = 0; fd <= 2; ++fd) {
                if (IsDevNull(fd) != c.closed[fd]) _exit(20 + fd);
                int mode = fcntl(fd, F_GETFL) & O_ACCMODE;
                if (c.closed[fd] && mode != (fd == 0 ? O_RDONLY : O_WRONLY)) _exit(30 + fd);
            }
            // The next file opened takes a number of its own.
            int next = open("/dev/null", O_RDONLY);
            _exit(next > 2 ? 0 : 40);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace

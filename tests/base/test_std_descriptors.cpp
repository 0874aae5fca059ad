/*
 * Checks that closed standard descriptors are filled with /dev/null and open ones stay untouched.
 * The first test works in forked children, which report through their exit status.
 */
#include "base/std_descriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Compares device numbers, so any descriptor open on that device counts, whatever path opened it.
bool isDevNull(int fd) {
    struct stat s {};
    struct stat null {};
    return ::fstat(fd, &s) == 0 && ::stat("/dev/null", &null) == 0 && s.st_rdev == null.st_rdev &&
           S_ISCHR(s.st_mode);
}

// In a child, since it closes its own standard descriptors: after the call every one of 0-2
// is open on /dev/null, and the next file opened gets a number above them.
TEST(StandardDescriptors, ClosedOnesAreFilledWithDevNullBeforeAnythingElseIsOpened) {
    // Bit n closes descriptor n: 0b110 closes 1 and 2.
    for (const int closedMask : {0b001, 0b010, 0b100, 0b111, 0b110}) {
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            for (int fd = 0; fd <= 2; ++fd)
                if (closedMask & (1 << fd))
                    ::close(fd);
            // _exit skips the parent's exit handlers. The status tells the step: 10 the call, 20 +
            // fd a descriptor, 30 the next open.
            if (!vq::base::ensureStandardDescriptors())
                ::_exit(10);
            for (int fd = 0; fd <= 2; ++fd)
                if ((closedMask & (1 << fd)) && !isDevNull(fd))
                    ::_exit(20 + fd);
            // open gives the lowest free number, so above 2 means 0 to 2 are taken.
            const int next = ::open("/dev/null", O_RDONLY);
            ::_exit(next > 2 ? 0 : 30);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "closed mask " << closedMask;
    }
}

TEST(StandardDescriptors, OpenOnesAreLeftAlone) {
    struct stat before {};
    ASSERT_EQ(::fstat(2, &before), 0);
    ASSERT_TRUE(vq::base::ensureStandardDescriptors());
    struct stat after {};
    ASSERT_EQ(::fstat(2, &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_dev, after.st_dev);
}

} // namespace

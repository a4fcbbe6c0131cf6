// The desktop browser engine needs an X display even when the game runs headless: without one,
// the tests start a private Xvfb (which picks a free display number itself) for their process,
// and stop the browser thread before they stop the display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/web/gtk/GtkWebViewBackend.h"

namespace {

class VirtualDisplay : public ::testing::Environment {
public:
    void SetUp() override {
        if (const char* d = std::getenv("DISPLAY"); d && *d) return;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            close(fds[0]);
            // The server goes with the test process, even one that aborts, and holds none of its
            // output open (a runner waiting for the output's end would wait for ever).
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start (package xvfb)";
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    void TearDown() override {
        // The browser thread watches its display: it ends before the display does, and it must end
        // (a page torn down badly would hang it).
        EXPECT_TRUE(eng::shutdownGtkWebViews()) << "the browser thread ended";
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

[[maybe_unused]] ::testing::Environment* const kDisplay = ::testing::AddGlobalTestEnvironment(new VirtualDisplay);

} // namespace

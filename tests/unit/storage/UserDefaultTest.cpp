/*
 * Checks that the key-value store behind UserDefault keeps its values on disk through a restart, a
 * foreign file in its place, a SIGKILL and a read-only file system. The store is reached through
 * one process-wide instance, so a test sets the path, drops the instance and lets the next
 * getInstance() open the file again. Two tests fork a child that does the saving, so that it can
 * be killed without ending the test run; the parent then opens what the child left behind. Log
 * hooks catch what the store reports while it opens.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/Log.h"
#include "engine/storage/UserDefault.h"
#include "support/PrivateMounts.h"

using eng::UserDefault;
namespace fs = std::filesystem;

namespace {

// Gives each test its own folder, named after the process id and the test, so runs in parallel do
// not share a store file.
class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ud-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "UserDefault.sqlite").string();
        UserDefault::setStorePath(path);
        // An instance left from earlier would still be using its old path; dropping it makes the
        // next getInstance() open the new one.
        UserDefault::destroyInstance();
    }
    void TearDown() override {
        // The store goes before its folder does, so no open database is left on deleted files.
        UserDefault::destroyInstance();
        UserDefault::setStorePath("");
        fs::remove_all(dir);
    }
    // Stands in for a new process. Pointers from getInstance() are dead afterwards and must be
    // fetched again.
    void restart() { UserDefault::destroyInstance(); }

    fs::path dir;
    std::string path;
};

} // namespace

TEST_F(UserDefaultTest, TypedValuesRoundTripAndSurviveARestart) {
    auto* s = UserDefault::getInstance();
    EXPECT_EQ(s->getStringForKey("APP_VERSION", "1.0.0"), "1.0.0");
    EXPECT_TRUE(s->getBoolForKey("bLang", true));
    s->setBoolForKey("bLang", false);
    s->setIntegerForKey("neg", -42);
    s->setIntegerForKey("zero", 0);
    s->setFloatForKey("f", 0.25f);
    s->setStringForKey("s", "héllo 'quoted' \"x\"; DROP TABLE kv;");
    restart();
    s = UserDefault::getInstance();
    EXPECT_FALSE(s->getBoolForKey("bLang", true));
    EXPECT_EQ(s->getIntegerForKey("neg", 7), -42);
    // The default of 7 tells a stored 0 from a missing key.
    EXPECT_EQ(s->getIntegerForKey("zero", 7), 0);
    EXPECT_FLOAT_EQ(s->getFloatForKey("f", 1), 0.25f);
    EXPECT_EQ(s->getStringForKey("s", ""), "héllo 'quoted' \"x\"; DROP TABLE kv;");
    // bLang, neg, zero, f and s make five; APP_VERSION was only read, so asking with a default
    // stores nothing.
    EXPECT_EQ(s->allEntries().size(), 5u);
}

TEST_F(UserDefaultTest, AFileThatIsNotADatabaseIsMovedAsideAndDefaultsApply) {
    {
        std::ofstream f(path, std::ios::binary);
        // A fixed pattern starting 7, 138, 13, which is not the header a SQLite file begins with.
        for (int i = 0; i < 4096; ++i) f.put(static_cast<char>((i * 131 + 7) & 0xff));
    }
    std::vector<std::string> lines;
    // Hooked before getInstance(), because the file is opened, found bad and moved aside inside
    // that call.
    int hook = eng::addLogHook([&](const std::string& l) { lines.push_back(l); });
    auto* s = UserDefault::getInstance();
    eng::removeLogHook(hook);
    EXPECT_TRUE(s->isOpen());
    EXPECT_EQ(s->getIntegerForKey("USER_LANG", 1), 1);
    s->setIntegerForKey("USER_LANG", 0);
    EXPECT_EQ(s->getIntegerForKey("USER_LANG", 1), 0);
    bool movedAside = false;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) movedAside = true;
    EXPECT_TRUE(movedAside);
    bool logged = false;
    for (auto& l : lines)
        if (l.find("moved aside") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
}

TEST_F(UserDefaultTest, EverySaveThatReturnedSurvivesAKill) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        UserDefault::destroyInstance();
        auto* s = UserDefault::getInstance();
        for (int i = 0;; ++i) {
            // Fifty keys are reused in turn, so the store is killed amid overwrites as well as
            // first inserts.
            s->setIntegerForKey("k" + std::to_string(i % 50), i);
            s->setIntegerForKey("last", i);
            // Report only after both saves returned.
            if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
        }
    }
    // While the parent holds a write end, the draining read below would never see the end of the
    // pipe.
    close(fds[1]);
    int last = -1, v = 0;
    while (last < 200 && read(fds[0], &v, sizeof v) == sizeof v) last = v;
    kill(child, SIGKILL);
    // Saves reported after our last read may also have landed; drain what was reported.
    while (read(fds[0], &v, sizeof v) == sizeof v) last = v;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Shows the child died from the signal and did not leave through _exit(1) after a failed
    // report.
    ASSERT_TRUE(WIFSIGNALED(status));
    restart();
    auto* s = UserDefault::getInstance();
    int stored = s->getIntegerForKey("last", -1);
    // May exceed the last report, since the kill can fall between a save and its report.
    EXPECT_GE(stored, last);
    // Covers the last write to each key: with last = 200, i runs from 151 (k1) to 200 (k0). A key
    // may already hold a later value, such as 201 in k1, hence at least i and not equality.
    for (int i = std::max(0, last - 49); i <= last; ++i) {
        int k = s->getIntegerForKey("k" + std::to_string(i % 50), -1);
        EXPECT_GE(k, i) << "save of k" << i % 50 << " = " << i << " was lost";
    }
}

// A store on a read-only file system is read as it stands, after a clean close and after a kill
// that left its journal behind: the stored values come back, nothing is moved aside or logged
// as such, the file is untouched, and saves change nothing (file modes do not stop root, which
// CI runs as, so the folder is a read-only tmpfs).
TEST_F(UserDefaultTest, AStoreOnAReadOnlyFileSystemIsReadAsItIsAndNotMovedAside) {
    if (const std::string why = testmounts::enterPrivateMounts(); !why.empty())
        GTEST_SKIP() << "needs mounts of its own (run as root): " << why;
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed with its journal left" : "closed cleanly");
        // Dropped before the fork too, so the child opens its own database connection instead of
        // inheriting one.
        UserDefault::destroyInstance();
        const fs::path ro = dir / (killed ? "killed" : "closed");
        testmounts::Tmpfs fsys(ro, 8 << 20);
        ASSERT_EQ(fsys.error(), "");
        const std::string store = (ro / "UserDefault.sqlite").string();
        UserDefault::setStorePath(store);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto* s = UserDefault::getInstance();
            s->setBoolForKey("assetLoaded", true);
            s->setStringForKey("APP_VERSION", "2.1.0");
            s->setIntegerForKey("USER_LANG", 0);
            // Dies with the database open, so nothing gets to fold the journal back into the main
            // file.
            if (killed) raise(SIGKILL);
            UserDefault::destroyInstance();
            // Leaves without running the exit handlers and static destructors copied from the test
            // process.
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // SQLite deletes the -wal file when the last connection closes cleanly, so its presence
        // confirms that each round has the state it means to test.
        ASSERT_EQ(fs::exists(store + "-wal"), killed);
        std::vector<std::string> before;
        for (auto& e : fs::directory_iterator(ro)) before.push_back(e.path().filename().string());
        // Directory order is unspecified, so both listings are sorted before they are compared.
        std::sort(before.begin(), before.end());
        std::ifstream in(store, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_TRUE(fsys.makeReadOnly());

        std::vector<std::string> lines;
        int hook = eng::addLogHook([&](const std::string& l) { lines.push_back(l); });
        auto* s = UserDefault::getInstance();
        EXPECT_TRUE(s->isOpen());
        EXPECT_TRUE(s->isReadOnly());
        EXPECT_TRUE(s->getBoolForKey("assetLoaded", false));
        EXPECT_EQ(s->getStringForKey("APP_VERSION", "1.0.0"), "2.1.0");
        s->setIntegerForKey("USER_LANG", 1);
        // 0 is the child's value; 1 would mean the save took effect, and 7 that the key was not
        // found.
        EXPECT_EQ(s->getIntegerForKey("USER_LANG", 7), 0);
        // Closed while the hook still listens and before the folder is listed, so messages and
        // file changes made on closing count as well.
        UserDefault::destroyInstance();
        eng::removeLogHook(hook);
        for (auto& l : lines) {
            EXPECT_EQ(l.find("moved aside"), std::string::npos) << l;
            EXPECT_EQ(l.find("unreadable"), std::string::npos) << l;
        }
        std::vector<std::string> after;
        for (auto& e : fs::directory_iterator(ro)) after.push_back(e.path().filename().string());
        std::sort(after.begin(), after.end());
        // Equal listings also rule out new side files and a renamed store.
        EXPECT_EQ(after, before);
        std::ifstream again(store, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), bytes);
    }
}

/*
 * Gives the generator its file and process primitives, made for several workers running at once. A
 * file is written under a scratch name beside its target and then renamed over it, so a reader
 * finds the old content or the new, not a part. copyFileAtomic goes through readFile and
 * writeFileAtomic, which creates the folders first. runProgram starts an external tool and
 * collects its error output.
 */
#include "GenerateFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace restool {

// Creates each prefix in turn: "a/b/c" makes "a", "a/b" and "a/b/c". The search starts one past
// the last slash, so a leading slash gives no empty prefix. EEXIST is accepted because another
// worker may have made the same folder.
bool makeDirs(const std::string& dir, std::string& error) {
    if (dir.empty()) return true;
    std::string cur;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        cur = dir.substr(0, pos);
        if (cur.empty()) continue;
        if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "cannot create folder " + cur + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool makeParentDirs(const std::string& path, std::string& error) {
    auto p = path.find_last_of('/');
    return p == std::string::npos ? true : makeDirs(path.substr(0, p), error);
}

// Both names must be on one file system for the rename to work. The scratch file is removed on
// failure.
bool renameInto(const std::string& tmp, const std::string& path, std::string& error) {
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot move " + tmp + " to " + path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool readFile(const std::string& path, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    data = ss.str();
    return true;
}

bool writeFileAtomic(const std::string& path, const std::string& data, std::string& error) {
    if (!makeParentDirs(path, error)) return false;
    const std::string tmp = scratchName(path, ".tmp");
    {
        // The enclosing block closes the stream, flushing its buffer, before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!out) {
            error = "cannot write " + tmp;
            return false;
        }
    }
    return renameInto(tmp, path, error);
}

bool copyFileAtomic(const std::string& from, const std::string& to, std::string& error) {
    std::string data;
    if (!readFile(from, data)) {
        error = "cannot read " + from;
        return false;
    }
    return writeFileAtomic(to, data, error);
}

std::string scratchName(const std::string& near, const std::string& suffix) {
    static std::atomic<unsigned> counter{0};
    // The process id separates processes and the counter separates calls: "x.png" may become
    // "x.png.part812-0.tmp".
    return near + ".part" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + suffix;
}

bool runProgram(const std::vector<std::string>& argv, std::string& stderrText) {
    // The pointers refer to the strings in argv, which must hold at least the program name; the
    // list has to end with a null pointer.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // A file takes the child's stderr, so the child cannot block on a full pipe while the parent
    // waits.
    char errTemplate[] = "/tmp/restool-err-XXXXXX";
    int errFd = ::mkstemp(errTemplate);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (errFd >= 0) posix_spawn_file_actions_adddup2(&fa, errFd, 2);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    bool ok = false;
    if (rc == 0) {
        int status = 0;
        // A signal can interrupt the wait, which is then repeated.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
        stderrText = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
    }
    if (errFd >= 0) {
        ::close(errFd);
        std::string text;
        readFile(errTemplate, text);
        // When the program did not start, the message set above is kept.
        if (rc == 0) stderrText = text;
        ::unlink(errTemplate);
    }
    return ok;
}

} // namespace restool

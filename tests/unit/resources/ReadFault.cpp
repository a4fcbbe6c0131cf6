/*
 * Interposes on fread so that a chosen file breaks part-way through being read. Both wrappers run
 * the real call first and pass its count to one shared hook, so the caller keeps the data of the
 * read that triggers the fault. Arming, disarming and the hook share the armed state under one
 * mutex, and the fault disarms itself after one hit.
 */
#include "ReadFault.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

extern "C" size_t __real_fread(void* ptr, size_t size, size_t n, FILE* stream);
extern "C" size_t __real___fread_chk(void* ptr, size_t ptrlen, size_t size, size_t n, FILE* stream);

namespace readfault {
namespace {

std::mutex mutex;
bool armed = false;
dev_t armedDev = 0;
ino_t armedIno = 0;
std::atomic<int> fireCount{0};

void afterRead(FILE* stream, size_t got) {
    if (got == 0) return;
    std::lock_guard<std::mutex> lock(mutex);
    if (!armed) return;
    struct stat st {};
    if (::fstat(::fileno(stream), &st) != 0 || st.st_dev != armedDev || st.st_ino != armedIno) return;
    // dup2 keeps the descriptor number the stream already holds, so the FILE needs no change.
    int folder = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::dup2(folder, ::fileno(stream));
    ::close(folder);
    armed = false;
    ++fireCount;
}

} // namespace

void armAfterFirstChunk(const std::string& path) {
    struct stat st {};
    std::lock_guard<std::mutex> lock(mutex);
    // When stat fails nothing is armed, and the zeroed ids are never compared.
    armed = ::stat(path.c_str(), &st) == 0;
    armedDev = st.st_dev;
    armedIno = st.st_ino;
    fireCount = 0;
}

void disarm() {
    std::lock_guard<std::mutex> lock(mutex);
    armed = false;
}

int fired() { return fireCount; }

} // namespace readfault

extern "C" size_t __wrap_fread(void* ptr, size_t size, size_t n, FILE* stream) {
    size_t got = __real_fread(ptr, size, n, stream);
    readfault::afterRead(stream, got);
    return got;
}

// Fortified builds turn some fread calls into __fread_chk.
extern "C" size_t __wrap___fread_chk(void* ptr, size_t ptrlen, size_t size, size_t n, FILE* stream) {
    size_t got = __real___fread_chk(ptr, ptrlen, size, n, stream);
    readfault::afterRead(stream, got);
    return got;
}

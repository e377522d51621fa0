/*
 * Reads whole regular files into memory under a byte limit, and opens regular files for appending.
 * Both paths open without blocking, run fstat on the descriptor they hold, and restore blocking
 * mode only once the file proves to be regular. Checking the descriptor rather than the path means
 * the file tested is the file used, even if the path is replaced meanwhile. Failures come back as
 * a status or -1 with a reason text.
 */
#include "engine/core/DataFile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

// Clears O_NONBLOCK once the file is known to be regular (reads of regular files never block
// anyway; a descriptor handed on should behave as an ordinary one).
void MakeBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

std::string NotRegularReason(unsigned mode) {
    return S_ISDIR(mode) ? "a directory, not a file" : DataFile::KindOf(mode) + ", not a regular file";
}

}  // namespace

std::string DataFile::KindOf(unsigned mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISREG(mode)) return "a regular file";
    return "not a regular file";
}

DataFile::Status DataFile::Read(const std::string& path, size_t maxBytes, std::string& out,
                                std::string& reason) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Copied at once, because building the reason string may change errno before the status is
        // chosen.
        int err = errno;
        reason = err == ENOENT || err == ENOTDIR ? std::string("no such file") : std::strerror(err);
        return err == ENOENT || err == ENOTDIR ? Status::Missing : Status::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return Status::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = NotRegularReason(st.st_mode);
        ::close(fd);
        return Status::NotRegular;
    }
    // Closes the descriptor as well as dropping partial data, so callers return its result
    // directly.
    auto tooLarge = [&](const std::string& size) {
        reason = fmt::format("{}, more than the limit of {} bytes", size, maxBytes);
        out.clear();
        out.shrink_to_fit();
        ::close(fd);
        return Status::TooLarge;
    };
    // A file of exactly maxBytes passes: with a limit of 1000, 1000 bytes are read and 1001
    // refused.
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes)
        return tooLarge(fmt::format("{} bytes", static_cast<long long>(st.st_size)));
    MakeBlocking(fd);
    out.reserve(static_cast<size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            out.clear();
            ::close(fd);
            return Status::Failed;
        }
        if (n == 0) break;
        // The file may grow after fstat, so the bound is checked again before appending: with a
        // limit of 100, 90 bytes held and 20 just read are refused.
        if (out.size() + static_cast<size_t>(n) > maxBytes)
            return tooLarge("it grew while read past its size");
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return Status::Ok;
}

int DataFile::OpenForAppend(const std::string& path, std::string& reason) {
    // O_NONBLOCK: opening a FIFO with no reader fails at once (ENXIO) instead of waiting.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Kept because the stat calls below may overwrite errno.
        int err = errno;
        struct stat st {};
        // A link whose target folder is missing fails with ENOENT although the link itself exists;
        // stat follows it and fails too, so lstat is needed to see it.
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            reason = NotRegularReason(st.st_mode);
        else if (err == ENOENT && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            reason = "a link to a folder that does not exist";
        else
            reason = std::strerror(err);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = NotRegularReason(st.st_mode);
        ::close(fd);
        return -1;
    }
    MakeBlocking(fd);
    return fd;
}

}  // namespace engine

#pragma once
// Opening files of outside data (settings, logs, plans, assets) safely: a file is opened
// without blocking (a FIFO with no writer, a device or a directory would otherwise hang a
// read or never end one), checked to be a regular file, and read only up to a bound that is
// checked against its size before anything is allocated.
#include <cstddef>
#include <string>

namespace engine {

class DataFile {
public:
    enum class Status {
        Ok,
        Missing,     // no such file (or a folder on its path is missing)
        NotRegular,  // a directory, a FIFO, a device, a socket
        TooLarge,    // over the caller's bound
        Failed,      // any other error of open or read (permission, I/O)
    };

    // Reads the whole of `path` into `out`. On anything but Ok, `reason` says what is wrong in
    // words that follow the path ("a FIFO, not a regular file", "1200000 bytes, more than the
    // limit of 1048576", "Permission denied") and `out` is empty.
    static Status Read(const std::string& path, size_t maxBytes, std::string& out, std::string& reason);

    // Opens (creating it if needed, mode 0644) a regular file for appending, without blocking.
    // The descriptor (close-on-exec, blocking once open), or -1 with `reason` set as above.
    static int OpenForAppend(const std::string& path, std::string& reason);

    // "a directory", "a FIFO", "a character device", ... for a st_mode that is not a regular file.
    static std::string KindOf(unsigned mode);
};

}  // namespace engine

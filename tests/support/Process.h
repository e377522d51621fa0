#pragma once
// Runs a shell command line and keeps its exit status, standard output and standard error; reads
// whole files the commands wrote.
#include <string>

namespace support {

struct ProcessResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out, err;
};

// `command` goes to /bin/sh as it stands: quote outside input with ShellQuote.
ProcessResult RunProcess(const std::string& command);
std::string ShellQuote(const std::string& s);
// The file's bytes, or "" when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace support

/*
 * Runs shell commands for tests and collects what they leave behind. RunProcess reads standard
 * output through a pipe while standard error goes to a temporary file, read back with ReadFile.
 * ShellQuote makes a string one shell word.
 */
#include "support/Process.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/Harness.h"

namespace support {

std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

ProcessResult RunProcess(const std::string& command) {
    TempDir dir;
    std::string errFile = dir.file("stderr.txt");
    // The parentheses make the redirections cover a whole list such as "a; b".
    std::string cmd = "(" + command + ") 2>" + ShellQuote(errFile) + " </dev/null";
    ProcessResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = pclose(p);
    // Exit 3 gives 3; death by signal 9 gives 137.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
    r.err = ReadFile(errFile);
    return r;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace support

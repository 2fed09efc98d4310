#pragma once

#include "PackTestSupport.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace testsupport {

// What a run of velmo-pack printed and how it ended.
struct CliRun {
    int exitCode;
    std::string out; // stdout
    std::string err; // stderr
    [[nodiscard]] std::string all() const { return out + err; }
};

// A path for a shell command line, in single quotes.
inline std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// Runs velmo-pack with `arguments` (a shell command line after the program's name: quotes and
// redirections work), in `folder` when one is given, in a Chinese locale unless `language` names
// another (the value of LANGUAGE, such as "en").
inline CliRun runCli(const std::string& arguments, const std::filesystem::path& folder = {},
                     const std::string& language = {}) {
    const TempDir errors;
    const std::filesystem::path errFile = errors / "stderr";
    const std::string command = (folder.empty() ? "" : "cd '" + folder.string() + "' && ") +
                                "LANGUAGE='" + language + "' LC_ALL= LC_MESSAGES= LANG=C.UTF-8 " +
                                std::string(VELMO_PACK_CLI) + " " + arguments + " 2>'" +
                                errFile.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        out.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out,
            std::filesystem::exists(errFile) ? readWholeFile(errFile) : std::string()};
}

} // namespace testsupport

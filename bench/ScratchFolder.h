#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace velmo::bench {

// This run's own folder for its packs and files, named by `stem` and the process, so that two
// runs at once do not meet; removed when the program ends, after everything in it is closed.
template <const char* stem> const std::filesystem::path& scratchFolder() {
    struct Folder {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     (std::string(stem) + "-" + std::to_string(::getpid()));
        Folder() { std::filesystem::create_directories(path); }
        Folder(const Folder&) = delete;
        Folder& operator=(const Folder&) = delete;
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

} // namespace velmo::bench

#include "Files.h"

#include "PackTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using velmo::records::FileError;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Whichever system call of a whole-file write fails, the file keeps its old bytes, nothing else
// is left in its folder, and the error names the file and the reason.
TEST(WholeFiles, AWriteThatFailsAnywhereLeavesTheFileAsItWas) {
    const struct {
        const char* call;
        bool pathIsStaged; // the call fails only for the staged file's path (open)
        int error;
    } failing[] = {
        {"open", true, EACCES},   {"pwrite", false, ENOSPC}, {"fsync", false, EIO},
        {"rename", false, EXDEV}, {"lstat", false, EIO},
    };
    for (const auto& f : failing) {
        SCOPED_TRACE(f.call);
        testsupport::TempDir dir;
        const fs::path file = dir.path() / "velmo.ini";
        velmo::records::writeWholeFile(file, "old bytes");
        testsupport::InterceptedCalls calls;
        calls.intercept = [&](const char* call, const char* path, int) {
            const bool staged = path != nullptr && std::string(path).ends_with(".new");
            return std::strcmp(call, f.call) == 0 && (!f.pathIsStaged || staged) ? f.error : 0;
        };
        std::string message;
        try {
            velmo::records::writeWholeFile(file, "new bytes, longer", {}, calls);
        } catch (const FileError& e) {
            message = e.what();
        }
        if (std::strcmp(f.call, "lstat") == 0) {
            // Only the old file's mode is lost to that failure; the write goes on.
            EXPECT_EQ(message, "");
            EXPECT_EQ(velmo::records::readWholeFile(file), "new bytes, longer");
        } else {
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
            EXPECT_NE(message.find(std::strerror(f.error)), std::string::npos) << message;
            EXPECT_EQ(velmo::records::readWholeFile(file), "old bytes");
        }
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"velmo.ini"});
    }
}

// A read that fails names the file and the reason, whichever call fails.
TEST(WholeFiles, AReadThatFailsSaysWhy) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "a.txt";
    velmo::records::writeWholeFile(file, "text");
    for (const char* failingCall : {"open", "fstat", "pread"}) {
        SCOPED_TRACE(failingCall);
        testsupport::InterceptedCalls calls;
        calls.intercept = [&](const char* call, const char*, int) {
            return std::strcmp(call, failingCall) == 0 ? EIO : 0;
        };
        try {
            (void)velmo::records::readWholeFile(file, {}, calls);
            FAIL() << "read";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(std::strerror(EIO)), std::string::npos)
                << e.what();
        }
    }
}

} // namespace

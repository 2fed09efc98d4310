// Every system call of a save made to fail, one at a time and from some point on: the save
// reports the error, and once the pack is opened again it holds the old record or the new one,
// byte for byte, with no file left behind and no descriptor leaked.
#include "OpenPack.h"
#include "PackError.h"
#include "PackTestSupport.h"
#include "Record.h"
#include "RecordEdit.h"
#include "Save.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using namespace velmo::pack;

int openDescriptors() {
    int n = 0;
    DIR* d = ::opendir("/proc/self/fd");
    while (::readdir(d) != nullptr) {
        ++n;
    }
    ::closedir(d);
    return n;
}

std::vector<std::string> filesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            names.push_back(std::filesystem::relative(entry.path(), dir).string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Failure {
    int firstCall;   // the n-th system call fails ...
    bool persistent; // ... and every one after it too
    int error;
};

class FaultInjection : public testing::Test {
protected:
    void SetUp() override {
        options.stateDirectory = state.path();
        edit = testsupport::makeRecordEdit(packPath(), options);
    }

    std::filesystem::path packPath() const { return dir / "game.pak"; }

    // Runs one save with the failure; true when it reported success.
    bool saveWith(const Failure& f, int& callsMade) {
        testsupport::InterceptedCalls calls;
        int call = 0;
        calls.intercept = [&](const char* name, const char*, int) {
            if (std::string(name) == "close") {
                return 0;
            }
            ++call;
            const bool fails = f.persistent ? call >= f.firstCall : call == f.firstCall;
            return fails ? f.error : 0;
        };
        PackOptions failing = options;
        failing.calls = &calls;
        bool saved = false;
        try {
            OpenPack pack = OpenPack::open(packPath(), Access::ReadWrite, failing);
            saved = saveRecord(pack, edit.place, edit.newText).saved();
            pack.close();
        } catch (const PackError& e) {
            EXPECT_FALSE(std::string(e.what()).empty());
            saved = false;
        }
        callsMade = call;
        return saved;
    }

    testsupport::TempDir dir;
    testsupport::TempDir state;
    PackOptions options;
    testsupport::RecordEdit edit;
};

TEST_F(FaultInjection, EveryFailingCallLeavesTheOldOrTheNewRecord) {
    int tried = 0;
    int refused = 0;
    for (const int error : {EIO, ENOSPC, EACCES}) {
        for (const bool persistent : {false, true}) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE(testing::Message() << "errno " << error
                                                << (persistent ? " from" : " at") << " call " << n);
                std::ofstream(packPath(), std::ios::binary | std::ios::trunc) << edit.original;
                const int descriptors = openDescriptors();
                int calls = 0;
                const bool saved = saveWith({n, persistent, error}, calls);
                EXPECT_EQ(openDescriptors(), descriptors);
                ++tried;
                refused += saved ? 0 : 1;

                // Open again as the editor would, with nothing failing.
                OpenPack reopened = OpenPack::open(packPath(), Access::Read, options);
                reopened.close();
                const std::string now = testsupport::readWholeFile(packPath());
                if (saved) {
                    EXPECT_EQ(now, edit.withNewRecord);
                } else {
                    EXPECT_TRUE(now == edit.original || now == edit.withNewRecord);
                }
                EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"game.pak"});
                EXPECT_TRUE(filesIn(state.path()).empty());
                if (n > calls) {
                    EXPECT_TRUE(saved); // the failure point lies past the last call
                    break;
                }
            }
        }
    }
    RecordProperty("failure_points_tried", tried);
    std::cout << tried << " failure points tried, " << refused << " saves reported an error\n";
    EXPECT_GT(refused, 30);
}

} // namespace

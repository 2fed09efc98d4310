#pragma once

#include "AboutDialog.h"

#include <stdexcept>

// The About window's system: a fixed Debian machine with 1 GiB of memory, or one whose facts
// cannot be read.
class FixedSystem final : public velmo::dialogs::SystemInformation {
public:
    explicit FixedSystem(bool fails = false) : fails_(fails) {}
    velmo::dialogs::SystemFacts read() const override {
        if (fails_) {
            throw std::runtime_error("no /proc");
        }
        velmo::dialogs::SystemFacts f;
        f.family = velmo::dialogs::SystemFacts::Family::Linux;
        f.name = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        f.major = 6;
        f.minor = 1;
        f.build = 1;
        f.extra = QStringLiteral("6.1.0-18-amd64");
        f.physicalMemory = 1024ull * 1024 * 1024;
        return f;
    }

private:
    bool fails_;
};

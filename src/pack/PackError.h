#pragma once

#include "Catalogue.h"

#include <filesystem>
#include <string>

namespace velmo::pack {

// Any failure to read, write or make sense of a pack. It keeps what went wrong as a phrase (its
// kind and its facts: the file, native separators, and for a failed system call the system's
// reason), which the window and velmo-pack render in their language; what() is that phrase in
// the language current when it was thrown (both messages::PhraseError's).
class PackError : public messages::PhraseError {
public:
    using messages::PhraseError::PhraseError;
};

// A system call failed; `error()` is its errno value.
class PackSystemError : public PackError {
public:
    PackSystemError(const messages::Phrase& phrase, int error) : PackError(phrase), error_(error) {}
    [[nodiscard]] int error() const { return error_; }

private:
    int error_;
};

// The pack is held by another editor (or another operation of this one).
class PackLockedError : public PackError {
public:
    using PackError::PackError;
};

// A save failed before its commit point and even putting the old bytes back failed: the journal
// is kept, and the next open of the pack restores the records.
class PackRestorePendingError : public PackError {
public:
    using PackError::PackError;
};

[[nodiscard]] std::string displayPath(const std::filesystem::path& path);

// Throws "<what> <file>：<system reason>" (messages::kSystemError) for the errno value `error`:
// a PackLockedError when the error says the file is locked, a PackSystemError otherwise.
[[noreturn]] void throwSystemError(const messages::Phrase& what, const std::filesystem::path& path,
                                   int error);

} // namespace velmo::pack

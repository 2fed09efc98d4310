/*
 * Formats paths for messages and turns an errno value into a phrase, thrown as the exception type
 * that value selects.
 */
#include "PackError.h"

#include "PackMessages.h"

#include <cerrno>

namespace velmo::pack {

std::string displayPath(const std::filesystem::path& path) {
    // Purely lexical, so the file need not exist.
    return path.lexically_normal().make_preferred().string();
}

void throwSystemError(const messages::Phrase& what, const std::filesystem::path& path, int error) {
    const messages::Phrase phrase(messages::kSystemError,
                                  {what, displayPath(path), messages::SystemReason{error}});
    // PackLockedError does not derive from PackSystemError, so handlers of the latter miss it.
    if (error == EWOULDBLOCK) {
        throw PackLockedError(phrase);
    }
    throw PackSystemError(phrase, error);
}

} // namespace velmo::pack

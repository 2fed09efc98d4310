#include "PackError.h"

#include "PackMessages.h"

#include <cerrno>
#include <cstring>

namespace velmo::pack {

std::string displayPath(const std::filesystem::path& path) {
    return path.lexically_normal().make_preferred().string();
}

void throwSystemError(const std::string& what, const std::filesystem::path& path, int error) {
    std::string message =
        messages::text(messages::kSystemError, {what, displayPath(path), std::strerror(error)});
    if (error == EWOULDBLOCK) {
        throw PackLockedError(message);
    }
    throw PackSystemError(message, error);
}

} // namespace velmo::pack

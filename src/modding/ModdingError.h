#pragma once

#include <stdexcept>

namespace velmo::modding {

// A file of the modding workflow (manifest, table, patch) that cannot be read as one, or a pack
// whose records cannot be walked. The message is complete for the user (UTF-8).
class ModdingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace velmo::modding

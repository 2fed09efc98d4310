#pragma once

#include "Catalogue.h"

namespace velmo::modding {

// A file of the modding workflow (manifest, table, patch) that cannot be read as one, or a pack
// whose records cannot be walked. It keeps what went wrong as a phrase, which the window and
// velmo-pack render in their language; what() is that phrase in the language current when it
// was thrown.
class ModdingError : public messages::PhraseError {
public:
    using messages::PhraseError::PhraseError;
};

} // namespace velmo::modding

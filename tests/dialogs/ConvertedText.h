#pragma once

#include "TextConversion.h"

#include <QByteArray>
#include <string_view>

namespace testsupport {

// The whole text through one conversion, as the encoding library gives it.
inline QByteArray converted(velmo::encoding::TextConversion conversion, const QByteArray& text) {
    velmo::encoding::Substitutes substitutes;
    return QByteArray::fromStdString(velmo::encoding::convert(
        conversion, std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
        substitutes));
}

} // namespace testsupport

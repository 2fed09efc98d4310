#include "WidgetMaking.h"

#include "Fonts.h"

namespace velmo::shell {

QFont fontOf(const char* family, int pixels) {
    QFont f(ui::installedFamily(family));
    f.setPixelSize(pixels);
    return f;
}

} // namespace velmo::shell

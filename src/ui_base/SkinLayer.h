#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace velmo::ui {

// The program's skin: a Qt style sheet "mxp1.qss" looked for in the current folder when the
// main window is created, then where the other data files are (dataFile()). Without it the
// windows keep the plain look.
class SkinLayer : public QObject {
    Q_OBJECT
public:
    explicit SkinLayer(QObject* parent = nullptr);

    [[nodiscard]] bool active() const { return !styleSheet_.isEmpty(); }
    // Gives `window` the skin, when there is one.
    void skin(QWidget* window) const;

    static constexpr const char* kFileName = "mxp1.qss";

private:
    QString styleSheet_;
};

} // namespace velmo::ui

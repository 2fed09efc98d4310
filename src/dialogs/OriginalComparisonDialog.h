#pragma once

#include <QDialog>
#include <QList>

class QLabel;
class QPlainTextEdit;

namespace velmo::dialogs {

// 与原版对照: the held record as the game's original pack has it, beside the record as the
// editor holds it now, with the lines that differ highlighted on both sides. Lines are compared
// by their position, as a record keeps its keys in place. Read only; scrolling one side scrolls
// the other.
class OriginalComparisonDialog : public QDialog {
    Q_OBJECT
public:
    OriginalComparisonDialog(const QString& recordName, const QString& originalText,
                             const QString& currentText, QWidget* parent = nullptr);

    // The lines (from 0) that differ between the two texts.
    [[nodiscard]] static QList<int> differingLines(const QString& original, const QString& current);

private:
    QPlainTextEdit* originalPane_ = nullptr;
    QPlainTextEdit* currentPane_ = nullptr;
    QLabel* summary_ = nullptr;
};

} // namespace velmo::dialogs

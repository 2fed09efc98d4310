#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QCompleter;
class QLabel;
class QLineEdit;
class QStringListModel;

namespace velmo::shell {

// The table's condition field: an SQL WHERE over the shown file ("FORCE > 90 AND CITY = '洛陽'"),
// the key names completed as they are typed (the word at the caret), and beside it what is
// wrong with the condition, when something is.
class TableConditionBar : public QWidget {
    Q_OBJECT
public:
    explicit TableConditionBar(QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return field_; }
    [[nodiscard]] QString condition() const;
    // The names the field completes, the table's columns, asked of `columns` when the first
    // word is typed after this.
    void setColumnSource(std::function<QStringList()> columns);
    // What is wrong with the condition; empty when it runs.
    void showError(const QString& error);
    [[nodiscard]] QString error() const;

signals:
    // The condition changed (empty: every row).
    void conditionChanged(const QString& condition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The word the caret ends, and where it starts.
    [[nodiscard]] qsizetype wordStart() const;
    void completeWord();
    void insertCompletion(const QString& completion);

    QLineEdit* field_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QCompleter* completer_ = nullptr;
    QStringListModel* columns_ = nullptr;
    std::function<QStringList()> columnSource_; // until asked
};

} // namespace velmo::shell

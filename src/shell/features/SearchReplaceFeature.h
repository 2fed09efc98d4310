#pragma once

#include "TextSearch.h"
#include "WindowSession.h"

#include <QObject>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace velmo::shell {

// Search and replace in what the editor holds: the search field and 定位 on the item side, the
// replace bar under the editor, the highlight of the current search text's occurrences.
class SearchReplaceFeature : public QObject {
    Q_OBJECT
public:
    explicit SearchReplaceFeature(WindowSession& hub);

    [[nodiscard]] QLineEdit* findField() const { return findField_; }
    [[nodiscard]] QPushButton* findButton() const { return findButton_; }
    [[nodiscard]] QWidget* replaceBar() const { return replaceBar_; }
    [[nodiscard]] QAction* findAction() const { return findAction_; }
    [[nodiscard]] QAction* findAgainAction() const { return findAgainAction_; }
    [[nodiscard]] QAction* replaceAction() const { return replaceAction_; }
    [[nodiscard]] const editor::TextSearch& search() const { return search_; }

    // 定位: the next occurrence, the focus in the editor.
    void findNext();
    // The search field takes the focus, its text chosen.
    void focusSearchField();
    // Finds the next occurrence; the focus stays in the search field when it is there.
    void findAgain();
    void showReplaceBar();
    void hideReplaceBar();
    // Replaces the selected occurrence and selects the next one; the first press only selects.
    void replaceNext();
    // Every occurrence in what the editor holds, as one undo step; nothing is saved.
    void replaceAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void connectControls();
    // Moves the caret to the next occurrence of the search text; true when it moved.
    bool moveToNextOccurrence();
    // Every occurrence of `needle` is highlighted (none when empty).
    void highlight(const QString& needle);
    // What replacing all would make of the record's length, while the user types.
    void showReplaceLength();

    WindowSession& hub_;
    editor::TextSearch search_;
    QLineEdit* findField_ = nullptr;
    QPushButton* findButton_ = nullptr;
    QWidget* replaceBar_ = nullptr;
    QLineEdit* replaceFindField_ = nullptr;
    QLineEdit* replaceField_ = nullptr;
    QPushButton* replaceButton_ = nullptr;
    QPushButton* replaceAllButton_ = nullptr;
    QPushButton* closeReplaceButton_ = nullptr;
    QLabel* replaceLengthLabel_ = nullptr;
    QAction* findAction_ = nullptr;
    QAction* findAgainAction_ = nullptr;
    QAction* replaceAction_ = nullptr;
    // The search text whose occurrences are highlighted (none when empty).
    QString highlighted_;
    // The replace bar's label tells what 全部替换 did, until the text changes again.
    bool replacedAll_ = false;
};

} // namespace velmo::shell

#pragma once

#include "PackSearch.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmo::shell {

// Where a hit lies in the editor's text of its record: the line (from 0) and the span in UTF-16
// units within it.
struct HitPlace {
    records::RecordId id;
    int line = 0;
    int start = 0;
    int length = 0;
};

// 在数据包中查找: a text, or a regular expression, searched in every record of the pack as the
// editor shows it; one row per hit (inner file, number, name, line, column, the line). Enter or
// a double click on a row asks the window to open that record with the hit selected. The panel
// holds the hits only; the search itself is the window's (its pack, its lock, its errors).
class PackSearchPanel : public QWidget {
    Q_OBJECT

public:
    // Runs `query` over the open pack, handing every hit to the callback in pack order; a
    // records::SearchError for a query that cannot be searched for.
    using Search = std::function<void(const records::SearchQuery&,
                                      const std::function<void(const records::SearchHit&)>&)>;
    using Open = std::function<void(const HitPlace&)>;

    PackSearchPanel(Search search, Open open, QWidget* parent = nullptr);

    // The query field, focused with its text selected.
    void focusQuery();
    // Searches for what the fields say (also Enter in the query field).
    void findAll();
    [[nodiscard]] QTreeWidget* hits() const { return hits_; }
    [[nodiscard]] QString summary() const;

    // More hits than this are not listed (the summary says so).
    static constexpr int kMostHits = 5000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void arrangeControls();
    void openHit(QTreeWidgetItem* row);
    void showSummary(const QString& text);

    Search search_;
    Open open_;
    QLineEdit* queryField_ = nullptr;
    QCheckBox* regexBox_ = nullptr;
    QCheckBox* ignoreCaseBox_ = nullptr;
    QPushButton* findButton_ = nullptr;
    QLabel* summaryLabel_ = nullptr;
    QTreeWidget* hits_ = nullptr;
};

// The UTF-16 span of the hit that starts at `column` (from 1) and is `length` characters long
// in `line`; a surrogate pair is one character.
[[nodiscard]] std::pair<int, int> utf16Span(std::u16string_view line, int column, int length);

} // namespace velmo::shell

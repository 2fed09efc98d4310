#pragma once

#include "Transaction.h"

#include <QString>
#include <QStringList>

namespace velmo::editor {

// A write's report in the window's words: records::describe's phrases, rendered.
struct ReportText {
    QString summary;     // what the write did as a whole
    QStringList refused; // each record refused or left out, named, with why
    QStringList warnings;
    // The summary, then the refused records one a line (at most 20, then how many more).
    [[nodiscard]] QString refusal() const;
    // `done`, then ", but:" and the warnings one a line; `done` alone when there are none.
    [[nodiscard]] QString withWarnings(const QString& done) const;
};
[[nodiscard]] ReportText reportText(const records::TransactionReport& report);

// A sentence of the window's own, already in its language, as a phrase of a records report.
[[nodiscard]] messages::Phrase asItStands(const QString& text);

} // namespace velmo::editor

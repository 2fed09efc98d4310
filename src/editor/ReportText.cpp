/*
 * Turns a transaction's report into strings for the window: the report becomes phrases, each
 * phrase is rendered to text, and the struct's methods join the stored summary and lists into one
 * message.
 */
#include "ReportText.h"

#include "EditingSession.h"
#include "ReportPhrases.h"

#include <QCoreApplication>

namespace velmo::editor {
namespace {

QString rendered(const messages::Phrase& phrase) {
    return QString::fromStdString(messages::text(phrase));
}

} // namespace

ReportText reportText(const records::TransactionReport& report) {
    const records::ReportPhrases phrases = records::describe(report);
    ReportText text{rendered(phrases.summary), {}, {}};
    for (const messages::Phrase& p : phrases.refused) {
        text.refused.append(rendered(p));
    }
    for (const messages::Phrase& p : phrases.warnings) {
        text.warnings.append(rendered(p));
    }
    return text;
}

messages::Phrase asItStands(const QString& text) {
    // The argument is stored as UTF-8, the encoding rendered() expects when it turns a phrase back
    // into a QString.
    return {messages::kAsItStands, {text.toStdString()}};
}

QString ReportText::refusal() const {
    return refused.isEmpty() ? summary : summary + u'\n' + listedRecords(refused);
}

QString ReportText::withWarnings(const QString& done) const {
    if (warnings.isEmpty()) {
        return done;
    }
    // Line breaks go only between warnings: with A and B, A follows the colon on the line of
    // `done` and B gets its own.
    return done + QCoreApplication::translate("velmo::editor::ReportText", "，但是：") +
           warnings.join(u'\n');
}

} // namespace velmo::editor

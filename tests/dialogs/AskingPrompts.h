/*
 * Puts itself between a window under test and a ScriptedPrompts. File, font, message, choice and
 * text line prompts are passed on to the script, which keeps its own record of them; only
 * question() is settled here, from answers, with the text of each question kept in questions. A
 * test fills the script and the answers first, lets the window act, then reads both records.
 */
#pragma once

#include "ScriptedPrompts.h"

#include <QList>
#include <QStringList>

// ScriptedPrompts that also answers yes-or-no questions from a script (No once it runs out)
// and keeps every question asked.
class AskingPrompts final : public velmo::ui::Prompts {
    // Held by reference, so the script must outlive this object, and answers added to it later are
    // still seen.
    ScriptedPrompts& script_;

public:
    AskingPrompts(ScriptedPrompts& script, QList<Answer> answers = {})
        : script_(script), answers(std::move(answers)) {}

    QList<Answer> answers;
    QStringList questions;

    QString openFileName(QWidget* parent, const QString& filter) override {
        return script_.openFileName(parent, filter);
    }
    QString saveFileName(QWidget* parent, const QString& filter, const QString& suffix,
                         const QString& proposed) override {
        return script_.saveFileName(parent, filter, suffix, proposed);
    }
    std::optional<QFont> font(QWidget* parent, const QFont& initial) override {
        return script_.font(parent, initial);
    }
    void message(QWidget* parent, Icon icon, const QString& caption, const QString& text) override {
        script_.message(parent, icon, caption, text);
    }
    int choose(QWidget* parent, const QString& caption, const QString& text,
               const QStringList& choices) override {
        return script_.choose(parent, caption, text, choices);
    }
    // Caption and offered answers are ignored, so a scripted answer is given even if the caller
    // did not offer it.
    Answer question(QWidget*, const QString&, const QString& text, const QList<Answer>&) override {
        questions.append(text);
        return answers.isEmpty() ? Answer::No : answers.takeFirst();
    }
    std::optional<QString> textLine(QWidget* parent, const QString& caption,
                                    const QString& label) override {
        return script_.textLine(parent, caption, label);
    }
};

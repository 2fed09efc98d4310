#pragma once

#include "Prompts.h"

#include <QList>
#include <QStringList>
#include <optional>

// Answers the program's dialogs from a script and keeps every message it shows.
class ScriptedPrompts final : public velmo::ui::Prompts {
public:
    struct Message {
        Icon icon;
        QString caption;
        QString text;
        QWidget* parent; // the window the box is shown over
    };

    QStringList openAnswers;
    QStringList saveAnswers;
    std::optional<QFont> fontAnswer;
    QList<Message> messages;
    struct Question {
        QString caption;
        QString text;
        QList<Answer> answers;
    };
    // Answers to the questions, in turn; a question beyond them is cancelled.
    QList<Answer> questionAnswers;
    QList<Question> questions;
    QString lastOpenFilter;
    QString lastSaveFilter;
    QString lastSaveProposal;

    // The folder each file dialog started in, and its title.
    QStringList dialogFolders;
    QStringList dialogTitles;
    QString openFileName(QWidget*, const QString& filter) override {
        lastOpenFilter = filter;
        dialogFolders << startFolder();
        dialogTitles << fileDialogTitle();
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QString saveFileName(QWidget*, const QString& filter, const QString&,
                         const QString& proposed) override {
        lastSaveFilter = filter;
        dialogFolders << startFolder();
        dialogTitles << fileDialogTitle();
        lastSaveProposal = proposed;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
    // The font each font dialog started from.
    QList<QFont> fontStarts;
    std::optional<QFont> font(QWidget*, const QFont& initial) override {
        fontStarts.append(initial);
        return fontAnswer;
    }
    void message(QWidget* parent, Icon icon, const QString& caption, const QString& text) override {
        messages.append({icon, caption, text, parent});
    }
    Answer question(QWidget*, const QString& caption, const QString& text,
                    const QList<Answer>& answers) override {
        questions.append({caption, text, answers});
        return questionAnswers.isEmpty() ? Answer::Cancel : questionAnswers.takeFirst();
    }
    // Answers to the choices between ways forward, in turn (an index, -1 to cancel); a choice
    // beyond them is cancelled.
    QList<int> choiceAnswers;
    struct Choice {
        QString caption;
        QString text;
        QStringList choices;
    };
    QList<Choice> choicesAsked;
    int choose(QWidget*, const QString& caption, const QString& text,
               const QStringList& choices) override {
        choicesAsked.append({caption, text, choices});
        return choiceAnswers.isEmpty() ? -1 : choiceAnswers.takeFirst();
}

    // Answers to the text lines asked for, in turn; one beyond them is cancelled.
    QList<std::optional<QString>> textAnswers;
    QStringList textLabels;
    std::optional<QString> textLine(QWidget*, const QString&, const QString& label) override {
        textLabels << label;
        return textAnswers.isEmpty() ? std::nullopt : textAnswers.takeFirst();
    }
};

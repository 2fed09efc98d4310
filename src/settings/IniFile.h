#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace velmo::settings {

// A settings file that cannot be written; the message names the file and the reason.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An INI text read and changed the way the classic profile functions do: sections and keys
// match without regard to case, a value is the text after "=" without surrounding blanks or
// quotes, and a change rewrites only its own line, keeping everything else a user wrote.
class IniDocument {
public:
    // UTF-8 text, or GBK where the bytes are not valid UTF-8.
    static IniDocument parse(const QByteArray& bytes);

    [[nodiscard]] std::optional<QString> value(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    // UTF-8, lines ending with CR LF.
    [[nodiscard]] QByteArray serialize() const;

private:
    [[nodiscard]] int sectionLine(const QString& section) const; // -1 when absent
    [[nodiscard]] int sectionEnd(int headerLine) const;          // one past its last line
    [[nodiscard]] int keyLine(int headerLine, const QString& key) const;

    QStringList lines_;
};

// The settings file on disk: opened for each group of reads or writes and closed right after.
class IniFile {
public:
    explicit IniFile(QString path) : path_(std::move(path)) {}

    // Empty when the file is missing or unreadable.
    [[nodiscard]] IniDocument read() const;
    // Replaces the file whole and atomically; a SettingsError when it cannot be written.
    void write(const IniDocument& document) const;

    [[nodiscard]] const QString& path() const { return path_; }

private:
    QString path_;
};

} // namespace velmo::settings

/*
 * Holds an INI text as a list of lines and scans that list again on each lookup, so there is no
 * index to keep in step with inserts. A lookup or change first finds the section header, then the
 * key between it and the next header. A change on disk takes three steps: read the document, set
 * values in it, and write it back whole; until the write, only the copy in memory differs.
 */
#include "IniFile.h"

#include "Files.h"
#include "TextForms.h"

#include <QCoreApplication>
#include <QFile>

namespace velmo::settings {
namespace {

QString unquoted(QString value) {
    value = value.trimmed();
    // The size check keeps a lone quote character from counting as both ends of a pair.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
        return value.mid(1, value.size() - 2);
    }
    return value;
}

// Quotes keep what the reader would otherwise trim away.
QString quotedIfNeeded(const QString& value) {
    // The second test covers values that already look quoted: "a" with its quotes is stored with a
    // second pair, and since the reader strips one pair, it comes back intact.
    if (value != value.trimmed() || unquoted(value) != value) {
        return u'"' + value + u'"';
    }
    return value;
}

bool isSectionHeader(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(u'[') && t.contains(u']');
}

QString sectionName(const QString& line) {
    const QString t = line.trimmed();
    // For "[ime] x" the bracket is at index 4, so 3 characters are taken from index 1: "ime".
    return t.mid(1, t.indexOf(u']') - 1).trimmed();
}

} // namespace

IniDocument IniDocument::parse(const QByteArray& bytes) {
    IniDocument doc;
    // Written on this system (UTF-8) or on a Chinese Windows system (GBK).
    doc.lines_ =
        QString::fromStdU16String(records::editorText(records::textOfUtf8OrGbk(std::string_view(
                                      bytes.constData(), static_cast<std::size_t>(bytes.size())))))
            .split(u'\n');
    // A final line break leaves an empty last piece after the split; serialize() adds that break
    // back, so keeping the piece would grow the file by a line on each save.
    if (!doc.lines_.isEmpty() && doc.lines_.back().isEmpty()) {
        doc.lines_.removeLast();
    }
    return doc;
}

int IniDocument::sectionLine(const QString& section) const {
    for (int i = 0; i < lines_.size(); ++i) {
        if (isSectionHeader(lines_[i]) &&
            sectionName(lines_[i]).compare(section, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

int IniDocument::sectionEnd(int headerLine) const {
    int end = headerLine + 1;
    while (end < lines_.size() && !isSectionHeader(lines_[end])) {
        ++end;
    }
    return end;
}

int IniDocument::keyLine(int headerLine, const QString& key) const {
    const int end = sectionEnd(headerLine);
    for (int i = headerLine + 1; i < end; ++i) {
        const QString t = lines_[i].trimmed();
        if (t.startsWith(u';')) {
            continue;
        }
        const int eq = t.indexOf(u'=');
        // A line without "=" or with nothing before it is no key; of duplicate keys, the first one
        // counts.
        if (eq > 0 && t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const {
    const int header = sectionLine(section);
    if (header < 0) {
        return std::nullopt;
    }
    const int line = keyLine(header, key);
    if (line < 0) {
        return std::nullopt;
    }
    const QString& t = lines_[line];
    // Cuts at the first "=", so "k=a=b" gives "a=b".
    return unquoted(t.mid(t.indexOf(u'=') + 1));
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value) {
    const QString entry = key + u'=' + quotedIfNeeded(value);
    int header = sectionLine(section);
    if (header < 0) {
        if (!lines_.isEmpty() && !lines_.back().trimmed().isEmpty()) {
            lines_.append(QString());
        }
        lines_.append(u'[' + section + u']');
        lines_.append(entry);
        return;
    }
    if (const int line = keyLine(header, key); line >= 0) {
        lines_[line] = entry;
        return;
    }
    // Steps back over blank lines: with the header at 0, a key at 1, a blank at 2 and the next
    // header at 3, the entry goes in at 2 and the blank still separates the sections.
    int at = sectionEnd(header);
    while (at > header + 1 && lines_[at - 1].trimmed().isEmpty()) {
        --at;
    }
    lines_.insert(at, entry);
}

QByteArray IniDocument::serialize() const {
    if (lines_.isEmpty()) {
        return {};
    }
    const QString text = lines_.join(u'\n') + u'\n';
    return QString::fromStdU16String(records::storedText(std::u16string_view(
                                         reinterpret_cast<const char16_t*>(text.utf16()),
                                         static_cast<std::size_t>(text.size()))))
        .toUtf8();
}

IniDocument IniFile::read() const {
    try {
        return IniDocument::parse(QByteArray::fromStdString(
            records::readWholeFile(QFile::encodeName(path_).toStdString())));
    } catch (const records::FileError&) {
        return {}; // a missing, unreadable or irregular settings file holds no keys
    }
}

void IniFile::write(const IniDocument& document) const {
    try {
        const QByteArray bytes = document.serialize();
        records::writeWholeFile(
            QFile::encodeName(path_).toStdString(),
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            QCoreApplication::translate("velmo::settings::IniFile", "设置文件").toStdString());
    } catch (const records::FileError& e) {
        throw SettingsError(e.what());
    }
}

} // namespace velmo::settings

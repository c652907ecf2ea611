#pragma once
// A help file's code page with its two conversions: the byte strings of the file
// as text, and text back into the file's bytes. Readers of the help file's parts
// take one of these instead of callbacks.

#include <QByteArray>
#include <QString>

namespace tarvel {

class HelpCodec {
public:
    // Windows-1252's Latin sibling, ISO-8859-1: every byte is one character, so
    // tests and tools that know no code page lose nothing.
    static constexpr int kLatin1 = 28591;

    HelpCodec() = default;
    // Code page 0 is the user's locale's; 65001 is UTF-8.
    explicit HelpCodec(int codePage) : m_codePage(codePage) {}

    int codePage() const { return m_codePage; }

    // The bytes as text; the text ends at the first zero byte, as a C string does.
    // Invalid bytes become U+FFFD.
    QString text(const QByteArray& bytes) const;
    // The text as bytes; characters the code page lacks become "?".
    QByteArray bytes(const QString& text) const;

private:
    int m_codePage = kLatin1;
};

} // namespace tarvel

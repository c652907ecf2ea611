#include "chm/TextPopups.h"

#include "util/Paths.h"

namespace tarvel {

namespace {

constexpr qsizetype kSniffLength = 500;
const QByteArray kTopicMark = QByteArrayLiteral(".topic ");

// Blanks and control characters (every byte up to the blank) off both ends.
QByteArray trimControls(const QByteArray& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && static_cast<unsigned char>(s[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(s[end - 1]) <= ' ')
        --end;
    return s.mid(begin, end - begin);
}

} // namespace

bool IsTextPopupFile(const QByteArray& bytes)
{
    return LowerAscii(bytes.left(kSniffLength)).contains(kTopicMark);
}

void ReadTextPopupTopics(const QByteArray& bytes, const TextOfBytes& idText, TTextPopupList& popups)
{
    QByteArray identifier;
    QByteArray text;
    // A topic without an identifier (the lines before the first ".topic") or with
    // only blank text is not a popup; its text stays and runs on into the next topic.
    auto closeTopic = [&] {
        if (identifier.isEmpty() || trimControls(text).isEmpty())
            return;
        TAnsiStringList lines;
        lines.setText(text);
        popups.AddObject(idText(identifier), std::move(lines));
        identifier.clear();
        text.clear();
    };
    for (const QByteArray& line : splitLines(bytes)) {
        const QByteArray trimmed = trimControls(line);
        if (LowerAscii(trimmed.left(kTopicMark.size())) == kTopicMark) {
            closeTopic();
            identifier = trimControls(trimmed.mid(kTopicMark.size()));
        } else if (text.isEmpty()) {
            text = line;
        } else {
            text += "\r\n";
            text += line;
        }
    }
    closeTopic();
}

} // namespace tarvel

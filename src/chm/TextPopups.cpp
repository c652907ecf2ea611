#include "chm/TextPopups.h"

#include "util/Paths.h"

namespace tarvel {

namespace {

constexpr qsizetype kSniffLength = 500;
const QByteArray kTopicMark = QByteArrayLiteral(".topic ");

} // namespace

bool IsTextPopupFile(const QByteArray& bytes)
{
    return LowerAscii(bytes.left(kSniffLength)).contains(kTopicMark);
}

void ReadTextPopupTopics(const QByteArray& bytes, const HelpCodec& codec, TTextPopupList& popups)
{
    QByteArray identifier;
    QByteArray text;
    // A topic without an identifier (the lines before the first ".topic") or with
    // only blank text is not a popup; its text stays and runs on into the next topic.
    auto closeTopic = [&] {
        if (identifier.isEmpty() || TrimControls(text).isEmpty())
            return;
        TAnsiStringList lines;
        lines.setText(text);
        popups.AddObject(codec.text(identifier), std::move(lines));
        identifier.clear();
        text.clear();
    };
    for (const QByteArray& line : splitLines(bytes)) {
        const QByteArray trimmed = TrimControls(line);
        if (LowerAscii(trimmed.left(kTopicMark.size())) == kTopicMark) {
            closeTopic();
            identifier = TrimControls(trimmed.mid(kTopicMark.size()));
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

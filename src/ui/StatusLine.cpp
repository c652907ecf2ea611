#include "ui/StatusLine.h"

#include <QFontMetrics>

namespace tarvel {

namespace {

// The longest start of text, ended before a blank where there is one, that
// takes no more than width.
qsizetype fittingStart(const QString& text, const QFontMetrics& metrics, int width)
{
    qsizetype fits = 0;
    while (fits < text.size() && metrics.horizontalAdvance(text.left(fits + 1)) <= width)
        ++fits;
    if (fits == text.size())
        return fits;
    const qsizetype blank = text.lastIndexOf(u' ', fits);
    return blank > 0 ? blank : qMax<qsizetype>(fits, 1);
}

} // namespace

StatusLine::StatusLine(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // However long the text, it never widens the window's layout; two lines high.
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(2 * fontMetrics().lineSpacing() + 2);
}

void StatusLine::setFullText(const QString& text)
{
    m_text = text;
    setToolTip(text);
    elide();
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

// One line when it fits; else two, broken at a blank, with "..." in the middle
// of the second when even two are too short.
void StatusLine::elide()
{
    QString oneLine = m_text;
    oneLine.replace(u'\n', u' ');
    const QFontMetrics metrics = fontMetrics();
    const int width = qMax(1, contentsRect().width());
    if (metrics.horizontalAdvance(oneLine) <= width) {
        setText(oneLine);
        return;
    }
    const qsizetype first = fittingStart(oneLine, metrics, width);
    const QString rest = oneLine.mid(first).trimmed();
    setText(oneLine.left(first) + u'\n' + metrics.elidedText(rest, Qt::ElideMiddle, width));
}

} // namespace tarvel

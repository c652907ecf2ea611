#include "ui/StatusLine.h"

#include <QFontMetrics>

namespace tarvel {

StatusLine::StatusLine(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // However long the text, it never widens the window's layout.
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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

void StatusLine::elide()
{
    QString oneLine = m_text;
    oneLine.replace(u'\n', u' ');
    setText(fontMetrics().elidedText(oneLine, Qt::ElideMiddle, qMax(1, contentsRect().width())));
}

} // namespace tarvel

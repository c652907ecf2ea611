#include "ui/ElipsisEdit.h"

#include <QEvent>
#include <QToolButton>

namespace tarvel {

namespace {

bool holdsPath(const QString& text)
{
    return text.contains(u'/') || text.contains(u'\\');
}

} // namespace

TElipsisEdit::TElipsisEdit(QWidget* parent) : QLineEdit(parent), m_button(new QToolButton(this))
{
    m_button->setText(QStringLiteral("..."));
    m_button->setFocusPolicy(Qt::TabFocus);
    // The edit's text cursor would say "type here"; the button is clicked.
    m_button->setCursor(Qt::ArrowCursor);
    resize(150, 24);
    connect(m_button, &QToolButton::clicked, this, [this] { emit OnElipsisClick(this); });
    connect(this, &QLineEdit::textChanged, this, &TElipsisEdit::followText);
    // The button is named after the edit, so that tests and accessibility tools find it.
    connect(this, &QObject::objectNameChanged, this,
            [this](const QString& name) { m_button->setObjectName(name + QStringLiteral("_browse_button")); });
    placeButton();
}

bool TElipsisEdit::ButtonVisible() const
{
    return !m_button->isHidden();
}

void TElipsisEdit::setButtonVisible(bool visible)
{
    m_button->setVisible(visible);
    placeButton();
}

QSize TElipsisEdit::sizeHint() const
{
    const QSize hint = QLineEdit::sizeHint();
    return {150, qMax(24, hint.height())};
}

void TElipsisEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::ReadOnlyChange) {
        // A white field invites typing; one that takes no typing must not look like it.
        QPalette p = palette();
        p.setBrush(QPalette::Base, isReadOnly() ? p.brush(QPalette::Window) : QPalette().brush(QPalette::Base));
        setPalette(p);
    }
}

void TElipsisEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

// A square button at the right edge, and a right text margin of its width so that
// text never runs under it.
void TElipsisEdit::placeButton()
{
    const int side = height();
    m_button->setGeometry(width() - side, 0, side, side);
    setTextMargins(0, 0, ButtonVisible() ? side : 0, 0);
}

// The full path shows as the tooltip; a tooltip of the design that is not a path
// stays as it is.
void TElipsisEdit::followText(const QString& text)
{
    const QString tip = toolTip();
    if (!tip.isEmpty() && !holdsPath(tip))
        return;
    setToolTip(holdsPath(text) ? text : QString());
}

} // namespace tarvel

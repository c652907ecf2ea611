#pragma once
// TElipsisEdit: a one-line path field with a "..." button inside its right edge
// that asks for a file (OnElipsisClick); a path it holds shows as its tooltip. A
// field that cannot be typed into looks so: it has the window's background.

#include <QLineEdit>

class QToolButton;

namespace tarvel {

class TElipsisEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TElipsisEdit(QWidget* parent = nullptr);

    bool ButtonVisible() const;
    void setButtonVisible(bool visible);
    QToolButton* button() const { return m_button; }

    QSize sizeHint() const override;

signals:
    // The "..." button was clicked; sender is this edit.
    void OnElipsisClick(tarvel::TElipsisEdit* sender);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeButton();
    void followText(const QString& text);

    QToolButton* m_button;
};

} // namespace tarvel

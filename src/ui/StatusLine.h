#pragma once
// StatusLine: a label of two lines that shows as much of its text as fits,
// broken at a blank, with "..." in the middle of what does not (paths are long);
// the whole text is its tooltip.

#include <QLabel>

namespace tarvel {

class StatusLine : public QLabel {
public:
    explicit StatusLine(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_text;
};

} // namespace tarvel

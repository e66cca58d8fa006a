#pragma once

// A one-line label for a text of any length (a page's address, say): what does not fit is
// left out in the middle, marked "…", and the whole text is its tool-tip. It takes the width
// its layout gives it and never asks for more.

#include <QLabel>

class TElidedLabel : public QLabel {
public:
    explicit TElidedLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    const QString& FullText() const { return fullText_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowFitting();

    QString fullText_;
};

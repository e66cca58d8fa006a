/*
 * Creates child controls with object names, so style sheets and lookups by name can find them;
 * names and captions are read as Latin-1.
 */
#include "ui/NamedControls.h"

#include <QFrame>
#include <QPushButton>

QFrame* Bar(const char* name, int height, QWidget* parent)
{
    auto* bar = new QFrame(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setFixedHeight(height);
    return bar;
}

QPushButton* TextButton(const char* name, const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

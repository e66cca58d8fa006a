/*
 * Reads the built-in style sheet and the icon sizes from the compiled-in skin resource, sets the
 * Fusion style, and gives drop-downs a styled item delegate. Each reader registers the resource
 * first. A sheet that cannot be opened yields an empty string.
 */
#include "ui/Skin.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QStyledItemDelegate>

static void InitSkinResource()
{
    Q_INIT_RESOURCE(skin);
}

QString BuiltInSkin()
{
    InitSkinResource();
    QFile file(QStringLiteral(":/skin/tallywick.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QIcon BuiltInIcon()
{
    InitSkinResource();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icon/%1.png").arg(size), QSize(size, size));
    return icon;
}

void ApplyWidgetStyle(QApplication& application)
{
    application.setStyle(QStringLiteral("Fusion"));
}

void UseSkinnedDropDown(QComboBox& box)
{
    box.setItemDelegate(new QStyledItemDelegate(&box));
}

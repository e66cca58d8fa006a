#pragma once

#include <QIcon>
#include <QString>

class QApplication;
class QComboBox;

// The built-in skin, a style sheet compiled into the program. The main window wears it (or a
// reseller's skin in its place), and every window opened from the main window with it.
QString BuiltInSkin();
// The widget style under every skin, the same on every platform.
void ApplyWidgetStyle(QApplication& application);
// Tallywick's own icon at every size it was drawn for; a reseller's main.ico replaces it.
QIcon BuiltInIcon();
// Under a style sheet a drop-down's own menu delegate paints the highlighted item with the
// sheet's background and the highlight's text colour, which may be the same: a blank box
// under our skin. Every drop-down of ours takes the list view's delegate, which follows the
// view's selection colours.
void UseSkinnedDropDown(QComboBox& box);

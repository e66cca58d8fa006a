#pragma once

// The plain controls every panel builds: each named as the handlers, the skin and the tests
// know it.

class QFrame;
class QPushButton;
class QWidget;

// A bar of a fixed height, which the skin colours by its name.
QFrame* Bar(const char* name, int height, QWidget* parent);
QPushButton* TextButton(const char* name, const char* caption, QWidget* parent);

#pragma once

// The site the main window works on: "Site:" and a combo box of the owner's sites by name. The
// window fills it and is told when the owner picks another.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QComboBox;

class TSiteChooser : public QWidget {
public:
    explicit TSiteChooser(QWidget* parent = nullptr);

    QComboBox* cbxSite;

    // The names in order, with the chosen one shown; OnChoose is not called for it.
    void ShowSites(const std::vector<std::string>& names, int chosen);
    // The owner picked the site at this index.
    std::function<void(int index)> OnChoose;
};

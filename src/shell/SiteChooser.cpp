/*
 * A labelled combo box through which the owner picks a site. ShowSites refills it, and a pick made
 * by the user reaches the window as an index through OnChoose.
 */
#include "shell/SiteChooser.h"

#include "ui/Skin.h"
#include "ui/Text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

TSiteChooser::TSiteChooser(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("siteChooser"));
    cbxSite = new QComboBox(this);
    cbxSite->setObjectName(QStringLiteral("cbxSite"));
    UseSkinnedDropDown(*cbxSite);
    cbxSite->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbxSite->setMinimumContentsLength(12);
    cbxSite->setToolTip(QStringLiteral("The site whose statistics, history, pages and settings are shown"));
    auto* caption = new QLabel(QStringLiteral("Site:"), this);
    caption->setBuddy(cbxSite);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption);
    layout->addWidget(cbxSite);
    // activated fires only when the user picks an item, not on setCurrentIndex; OnChoose may be
    // unset.
    connect(cbxSite, &QComboBox::activated, this, [this](int index) {
        if (OnChoose)
            OnChoose(index);
    });
}

void TSiteChooser::ShowSites(const std::vector<std::string>& names, int chosen)
{
    // The box's signals stay blocked while it is cleared and refilled, so the index changes of the
    // rebuild reach no listener.
    const QSignalBlocker quiet(cbxSite);
    cbxSite->clear();
    for (const std::string& name : names)
        cbxSite->addItem(ToDisplay(name));
    cbxSite->setCurrentIndex(chosen);
}

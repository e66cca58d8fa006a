#pragma once

// The part of the Settings window that says how the sites are watched: on or off, how often,
// when a drop or a spike is told, and whether the chosen site's notices are muted. It only
// shows and takes values; the window that adds it keeps them in watching.ini.

#include "watch/WatchSettings.h"

#include <QGroupBox>

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

class TWatchSettingsBox : public QGroupBox {
public:
    TWatchSettingsBox(const watch::WatchSettings& settings, bool siteMuted, QWidget* parent = nullptr);

    QCheckBox* chkWatch;
    QSpinBox* spnInterval;
    QSpinBox* spnDropHours;
    QDoubleSpinBox* spnSpikeFactor;
    QSpinBox* spnSpikeMargin;
    QCheckBox* chkMuteSite;

    // The settings given, with what the controls hold now.
    watch::WatchSettings Values() const;
    bool SiteMuted() const;

private:
    void ShowEnabledState();

    watch::WatchSettings settings_;
};

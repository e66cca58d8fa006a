/*
 * Shows a watch settings record as a group box and reads it back: a watch checkbox, four number
 * boxes and a per-site mute checkbox. The constructor fills the controls from the record and keeps
 * a copy of it. Values starts from that copy and overwrites only the fields shown here, so any
 * other fields come back unchanged. ShowEnabledState makes the number boxes and the mute checkbox
 * follow the watch checkbox.
 */
#include "shell/WatchSettingsBox.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace {

// "caption [box] unit" on one row of the grid.
template <class Box> Box* AddRow(QGridLayout& grid, Box* box, const char* name, const char* caption, const char* unit)
{
    box->setObjectName(QString::fromLatin1(name));
    auto* label = new QLabel(QString::fromLatin1(caption));
    label->setBuddy(box);
    // Each call takes the next free row. With chkWatch in row 0, spnInterval gets row 1 and the
    // later boxes rows 2, 3 and 4; chkMuteSite then lands in row 5.
    const int row = grid.rowCount();
    grid.addWidget(label, row, 0, Qt::AlignRight);
    grid.addWidget(box, row, 1);
    grid.addWidget(new QLabel(QString::fromLatin1(unit)), row, 2);
    return box;
}

} // namespace

TWatchSettingsBox::TWatchSettingsBox(const watch::WatchSettings& settings, bool siteMuted, QWidget* parent)
    : QGroupBox(QStringLiteral("Watching"), parent),
      settings_(settings)
{
    setObjectName(QStringLiteral("grpWatching"));
    auto* grid = new QGridLayout(this);
    // Column 2, the units, takes all the spare width, so the labels and boxes keep their own size.
    grid->setColumnStretch(2, 1);

    chkWatch = new QCheckBox(QStringLiteral("Watch the sites while the program runs, in the tray too"), this);
    chkWatch->setObjectName(QStringLiteral("chkWatch"));
    chkWatch->setChecked(settings.enabled);
    grid->addWidget(chkWatch, 0, 0, 1, 3);

    spnInterval = AddRow(*grid, new QSpinBox(this), "spnInterval", "Check every:", "minutes");
    // The range runs from 1 minute to 24 * 60 = 1440 minutes, one day; the spin box clamps a
    // stored value outside it.
    spnInterval->setRange(1, 24 * 60);
    spnInterval->setValue(settings.intervalMinutes);
    spnDropHours = AddRow(*grid, new QSpinBox(this), "spnDropHours", "Tell of a drop after:",
        "hours without views where there usually are some");
    spnDropHours->setRange(1, 24);
    spnDropHours->setValue(settings.thresholds.dropHours);
    spnSpikeFactor = AddRow(*grid, new QDoubleSpinBox(this), "spnSpikeFactor", "Tell of a spike at:",
        "times the usual views of that hour");
    spnSpikeFactor->setRange(1, 1000);
    spnSpikeFactor->setDecimals(2);
    spnSpikeFactor->setSingleStep(0.5);
    spnSpikeFactor->setValue(settings.thresholds.spikeFactor);
    spnSpikeMargin = AddRow(*grid, new QSpinBox(this), "spnSpikeMargin", "and at least:", "views more");
    spnSpikeMargin->setRange(0, 1'000'000'000);
    // QSpinBox holds an int, so a stored margin above 1,000,000,000 is shown as that limit and
    // Values then returns the limit: 3,000,000,000 comes back as 1,000,000,000.
    spnSpikeMargin->setValue(static_cast<int>(std::min<std::int64_t>(settings.thresholds.spikeMargin, 1'000'000'000)));

    chkMuteSite = new QCheckBox(QStringLiteral("Mute this site's notices"), this);
    chkMuteSite->setObjectName(QStringLiteral("chkMuteSite"));
    chkMuteSite->setChecked(siteMuted);
    grid->addWidget(chkMuteSite, grid->rowCount(), 0, 1, 3);

    connect(chkWatch, &QCheckBox::toggled, this, [this] { ShowEnabledState(); });
    // Called once here so the controls match the checkbox from the start; the toggled signal
    // covers only later changes.
    ShowEnabledState();
}

void TWatchSettingsBox::ShowEnabledState()
{
    // They mean something only while the sites are watched.
    for (QWidget* control : std::initializer_list<QWidget*>{spnInterval, spnDropHours, spnSpikeFactor, spnSpikeMargin, chkMuteSite})
        control->setEnabled(chkWatch->isChecked());
}

watch::WatchSettings TWatchSettingsBox::Values() const
{
    watch::WatchSettings values = settings_;
    values.enabled = chkWatch->isChecked();
    values.intervalMinutes = spnInterval->value();
    values.thresholds.dropHours = spnDropHours->value();
    values.thresholds.spikeFactor = spnSpikeFactor->value();
    // The spin box's int widens into the stored margin without loss.
    values.thresholds.spikeMargin = spnSpikeMargin->value();
    return values;
}

bool TWatchSettingsBox::SiteMuted() const
{
    return chkMuteSite->isChecked();
}

/*
 * Loads a skin's style sheet and an icon file for the main window, giving nothing when either does
 * not decode. A skin is read within a size limit, its sheet taken out by ReadSkinFile and
 * converted with ToDisplay. It is kept only when not blank and when StyleSheetParses accepts it.
 * That check polishes a throwaway widget with the sheet while a temporary message handler listens
 * for Qt's parse warning.
 */
#include "branding/BrandingView.h"

#include "branding/BrandingFile.h"
#include "branding/BrandingPictures.h"
#include "branding/SkinFile.h"
#include "platform/ReadFile.h"
#include "ui/Text.h"

#include <QPixmap>
#include <QWidget>

namespace {

// Skins are small; anything larger is not a reseller's file.
constexpr std::size_t kMaxSkinFileSize = 32u << 20;

} // namespace

bool StyleSheetParses(const QString& styleSheet)
{
    // Qt reports a sheet it cannot parse only as a warning when a widget is polished with it.
    static bool failed = false;
    static QtMessageHandler previous = nullptr;
    failed = false;
    // The handler is a captureless lambda, so its state lives in the statics; every other message
    // goes on to the handler installed before.
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtWarningMsg && message.startsWith(QLatin1String("Could not parse")))
            failed = true;
        else if (previous != nullptr)
            previous(type, context, message);
    });
    {
        QWidget probe;
        probe.setStyleSheet(styleSheet);
        probe.ensurePolished();
    }
    // Restored only after the probe widget is destroyed, so any warning from its teardown is
    // caught as well.
    qInstallMessageHandler(previous);
    return !failed;
}

std::optional<QString> LoadSkinStyleSheet(const std::string& path)
{
    const std::optional<std::string> file = platform::ReadFileContents(path, kMaxSkinFileSize);
    if (!file)
        return std::nullopt;
    const std::optional<std::string> styleSheet = ReadSkinFile(*file);
    if (!styleSheet)
        return std::nullopt;
    QString sheet = ToDisplay(*styleSheet);
    if (sheet.trimmed().isEmpty() || !StyleSheetParses(sheet))
        return std::nullopt;
    return sheet;
}

std::optional<QIcon> LoadIconFile(const std::string& path)
{
    QIcon icon;
    for (const QImage& picture : DecodeIconPictures(path))
        icon.addPixmap(QPixmap::fromImage(picture));
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

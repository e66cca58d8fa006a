#pragma once

// What the main window wears of a reseller's package: the skin and the icon. Each loader takes
// the bytes as they are and gives nothing for what does not decode. The banner and the links
// have panels of their own (BannerPanel.h, LinkPanel.h).

#include <QIcon>
#include <QString>

#include <optional>
#include <string>

// The style sheet of a skin file, when the file holds one that the style sheet parser takes.
std::optional<QString> LoadSkinStyleSheet(const std::string& path);

// Whether Qt parses the style sheet; a sheet it cannot parse would leave a window unstyled.
bool StyleSheetParses(const QString& styleSheet);

// The icon in an icon file, when at least one of its pictures decodes.
std::optional<QIcon> LoadIconFile(const std::string& path);

/*
 * Builds the link panel: two labels in a horizontal layout split by a stretch, each showing its
 * caption as an HTML link whose href is only "#". The real address sits in a dynamic property as
 * raw bytes, so SetLink and LinkAddress are the way in and out. A click reads the property back
 * and hands it to the launcher inside RunGuarded.
 */
#include "branding/LinkPanel.h"

#include "platform/Launcher.h"
#include "ui/Text.h"
#include "ui/UnexpectedError.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr const char* kAddressProperty = "address";

constexpr const char* kDesignLinkCaption = "Google";
constexpr const char* kDesignLinkUrl = "https://www.google.com/";

} // namespace

TLinkPanel::TLinkPanel(platform::Launcher& launcher, QWidget* parent)
    : QFrame(parent),
      launcher_(launcher)
{
    setObjectName(QStringLiteral("panLinks"));
    setFixedHeight(36);
    lblLink1URL = new QLabel(this);
    lblLink1URL->setObjectName(QStringLiteral("lblLink1URL"));
    lblLink2URL = new QLabel(this);
    lblLink2URL->setObjectName(QStringLiteral("lblLink2URL"));
    lblLink2URL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* label : {lblLink1URL, lblLink2URL}) {
        SetLink(*label, kDesignLinkCaption, kDesignLinkUrl);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(label, &QLabel::linkActivated, this,
            [this, label] { RunGuarded([&] { launcher_.ShellOpen(LinkAddress(*label)); }); });
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(lblLink1URL);
    layout->addStretch();
    layout->addWidget(lblLink2URL);
}

void TLinkPanel::SetLink(QLabel& label, const std::string& caption, const std::string& address)
{
    // The caption is HTML-escaped so any markup in it shows as text.
    label.setText(QStringLiteral("<a href=\"#\">%1</a>").arg(ToDisplay(caption).toHtmlEscaped()));
    label.setProperty(kAddressProperty, QByteArray::fromStdString(address));
}

std::string TLinkPanel::LinkAddress(const QLabel& label)
{
    return label.property(kAddressProperty).toByteArray().toStdString();
}

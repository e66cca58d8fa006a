/*
 * A fixed-size modal About box. The constructor lays out three labels, a read-only memo in a fixed
 * panel and an Ok button, then FormCreate fills them from the branding and the program version. Ok
 * accepts the dialog, and each show centres it on its screen.
 */
#include "shell/FAbout.h"

#include "shell/AppVersion.h"
#include "ui/Text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(const BrandingInfo& branding, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      branding_(branding)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About..."));
    setModal(true);
    setFixedSize(368, 211);

    lblProductName = new QLabel(this);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    QFont bold = lblProductName->font();
    bold.setBold(true);
    lblProductName->setFont(bold);
    lblProductVersion = new QLabel(this);
    lblProductVersion->setObjectName(QStringLiteral("lblProductVersion"));
    lblCopyright = new QLabel(this);
    lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
    // Plain text, so branding text is shown as written and never read as markup.
    for (QLabel* label : {lblProductName, lblProductVersion, lblCopyright})
        label->setTextFormat(Qt::PlainText);

    auto* memoPanel = new QFrame(this);
    memoPanel->setObjectName(QStringLiteral("aboutPanel"));
    memoPanel->setFixedSize(348, 71);
    memAbout = new QPlainTextEdit(memoPanel);
    memAbout->setObjectName(QStringLiteral("memAbout"));
    memAbout->setReadOnly(true);
    // The scroll bar is shown even when the text is short.
    memAbout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* memoLayout = new QVBoxLayout(memoPanel);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    memoLayout->addWidget(memAbout);

    editAbout = new QPushButton(QStringLiteral("Ok"), this);
    editAbout->setObjectName(QStringLiteral("editAbout"));
    // The default button, so Enter presses Ok.
    editAbout->setDefault(true);
    connect(editAbout, &QPushButton::clicked, this, &TfrmAbout::editAboutClick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(editAbout);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(4);
    layout->addWidget(lblProductName);
    layout->addWidget(lblProductVersion);
    layout->addWidget(lblCopyright);
    layout->addWidget(memoPanel);
    layout->addStretch();
    layout->addLayout(buttons);

    // Runs last because it sets the texts of the widgets made above.
    FormCreate();
}

void TfrmAbout::FormCreate()
{
    setWindowTitle(ToDisplay("About " + branding_.ApplicationName + "..."));
    lblProductName->setText(ToDisplay(branding_.ApplicationName));
    lblProductVersion->setText(ToDisplay(std::string("Product Version: ") + kAppVersion));
    lblCopyright->setText(ToDisplay("Copyright (c) " + branding_.CopyrightYears + " " + branding_.CopyrightCompany));
    // The branding text breaks its lines with CR LF; the memo wants one break per line.
    memAbout->setPlainText(ToDisplay(branding_.AboutText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TfrmAbout::editAboutClick()
{
    accept();
}

void TfrmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the available area of the dialog's screen each time it is shown, frame included;
    // with no screen it stays where it was.
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

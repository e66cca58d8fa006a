/*
 * Builds the Prepare Web Pages dialog and checks its folder before closing with OK. The caller
 * reads the folder through Folder() and the subfolder box once the dialog is done. Browse asks the
 * injected folder chooser, starting at the typed folder when it exists and at the program's folder
 * otherwise. Start keeps the dialog open with a message for a folder that does not exist or that
 * holds the counter's own scripts, and closes it with accept otherwise.
 */
#include "site/FPrepare.h"

#include "site/SiteWalk.h"
#include "ui/MessageBox.h"
#include "ui/Text.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// CustomizeWindowHint with only WindowTitleHint gives a title bar without the usual buttons, so
// only Start, Cancel or Escape close it.
TfrmPrepare::TfrmPrepare(
    TMessageBox& messages, FolderChooser folderChooser, std::string programDirectory, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      messages_(messages),
      folderChooser_(std::move(folderChooser)),
      programDirectory_(std::move(programDirectory))
{
    setObjectName(QStringLiteral("frmPrepare"));
    setWindowTitle(QStringLiteral("Prepare Web Pages"));
    setModal(true);

    lblSite = new QLabel(this);
    lblSite->setObjectName(QStringLiteral("lblSite"));
    lblSite->setTextFormat(Qt::PlainText);
    QFont bold = lblSite->font();
    bold.setBold(true);
    lblSite->setFont(bold);
    // Apart from the folder's label below it; a hidden label takes no room at all.
    lblSite->setContentsMargins(0, 0, 0, 6);
    // Hidden until ShowSiteName gives it a name, so an owner with one site sees no extra line.
    lblSite->hide();

    auto* folderLabel = new QLabel(QStringLiteral("Select folder that contains web pages to prepare:"), this);
    edtFolder = new QLineEdit(this);
    edtFolder->setObjectName(QStringLiteral("edtFolder"));
    edtFolder->setMinimumWidth(360);
    folderLabel->setBuddy(edtFolder);
    btnBrowse = new QPushButton(QStringLiteral("Browse"), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    // Not an auto-default, so Enter pressed in the folder field reaches Start, the default button,
    // rather than this button.
    btnBrowse->setAutoDefault(false);

    auto* codeLabel = new QLabel(
        QStringLiteral("Code To Insert (This will be generated automatically if your settings are valid):"), this);
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setReadOnly(true);
    codeLabel->setBuddy(edtCode);

    chkSubFolders = new QCheckBox(QStringLiteral("Modify files inside subfolders"), this);
    chkSubFolders->setObjectName(QStringLiteral("chkSubFolders"));
    chkSubFolders->setChecked(false);

    btnStart = new QPushButton(QStringLiteral("Start"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Not an auto-default either, so Enter never cancels the dialog.
    btnCancel->setAutoDefault(false);
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmPrepare::btnBrowseClick);
    connect(btnStart, &QPushButton::clicked, this, &TfrmPrepare::btnStartClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPrepare::btnCancelClick);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(edtFolder, 1);
    folderRow->addWidget(btnBrowse);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSite);
    layout->addWidget(folderLabel);
    layout->addLayout(folderRow);
    layout->addSpacing(6);
    layout->addWidget(codeLabel);
    layout->addWidget(edtCode);
    layout->addSpacing(6);
    layout->addWidget(chkSubFolders);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // A fixed frame: the window keeps the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The read-only code field comes last in the tab order, after the controls the user acts on.
    setTabOrder(edtFolder, btnBrowse);
    setTabOrder(btnBrowse, chkSubFolders);
    setTabOrder(chkSubFolders, btnStart);
    setTabOrder(btnStart, btnCancel);
    setTabOrder(btnCancel, edtCode);
    edtFolder->setFocus();
}

void TfrmPrepare::ShowSiteName(const std::string& name)
{
    if (name.empty())
        return;
    setWindowTitle(QStringLiteral("Prepare Web Pages - ") + ToDisplay(name));
    lblSite->setText(QStringLiteral("For the site \"%1\"").arg(ToDisplay(name)));
    lblSite->show();
}

std::string TfrmPrepare::Folder() const
{
    return FromUser(edtFolder->text());
}

void TfrmPrepare::btnBrowseClick()
{
    const std::string typed = Folder();
    // Worked out before the chooser is tested: a typed path that does not exist makes the browse
    // start in the program's folder.
    const std::string start = IsExistingFolder(typed) ? typed : programDirectory_;
    // Without a chooser, Browse does nothing.
    if (!folderChooser_)
        return;
    // No value comes back when the choice is cancelled, and the typed text stays as it was.
    if (const std::optional<std::string> chosen = folderChooser_(this, "Select folder", start))
        edtFolder->setText(ToDisplay(*chosen));
}

void TfrmPrepare::btnStartClick()
{
    const std::string folder = Folder();
    // Existence is checked first, so the counter-folder test below only ever sees a folder that
    // exists.
    if (!IsExistingFolder(folder)) {
        messages_.Show("Please provide a valid folder.", MessageKind::Information, MessageButtons::Ok);
        return;
    }
    if (IsCounterFolder(folder)) {
        messages_.Show("This folder holds the counter's own scripts (count.php and actions.php). They must stay as "
                       "they are: with the include line they would stop working, and with them every counted page. "
                       "Please select the folder of your web pages.",
            MessageKind::Information, MessageButtons::Ok);
        return;
    }
    accept();
}

void TfrmPrepare::btnCancelClick()
{
    reject();
}

/*
 * Edits one site's ServerSettings, held by reference, in a modal dialog. With a rename callback it
 * also offers the site's name, Add Site and Remove Site. Ok checks the typed values and makes a
 * key when none is set. It then either adds a new site through context_.add, or renames and saves
 * through context_.rename and context_.save, and copies the values into the settings only when
 * every step succeeds. Test checks the counter's folder with the typed values, with the buttons
 * disabled and Escape held off until it is done. Sections given to AddSection go between the grid
 * and the closing note.
 */
#include "site/FSettings.h"

#include "counter/RequestSigning.h"
#include "site/FolderCheck.h"
#include "site/SiteUrl.h"
#include "site/SiteUrlEdit.h"
#include "ui/MessageBox.h"
#include "ui/Text.h"
#include "ui/WindowPlacement.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// key_ is the working copy of the key. The settings held by reference change only in btnOkClick.
TfrmSettings::TfrmSettings(ServerSettings& settings, SettingsWindowContext context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings),
      context_(std::move(context)),
      key_(settings.key)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Settings"));
    setModal(true);

    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    // Without a rename callback this row is never built, and later code tests edtSiteName before
    // it uses any of it.
    if (context_.rename) {
        // The site these values belong to, above them.
        edtSiteName = new QLineEdit(ToDisplay(context_.siteName), this);
        edtSiteName->setObjectName(QStringLiteral("edtSiteName"));
        edtSiteName->setPlaceholderText(ToDisplay(context_.unnamedSite));
        auto* caption = new QLabel(QStringLiteral("Site name:"), this);
        caption->setBuddy(edtSiteName);
        btnAddSite = new QPushButton(QStringLiteral("Add Site"), this);
        btnAddSite->setObjectName(QStringLiteral("btnAddSite"));
        btnAddSite->setVisible(static_cast<bool>(context_.add));
        btnRemoveSite = new QPushButton(QStringLiteral("Remove Site"), this);
        btnRemoveSite->setObjectName(QStringLiteral("btnRemoveSite"));
        btnRemoveSite->setEnabled(static_cast<bool>(context_.remove));
        if (!context_.remove)
            btnRemoveSite->setToolTip(QStringLiteral("The only site cannot be removed; empty its values instead."));
        auto* siteButtons = new QHBoxLayout;
        siteButtons->addWidget(edtSiteName, 1);
        siteButtons->addWidget(btnAddSite);
        siteButtons->addWidget(btnRemoveSite);
        grid->addWidget(caption, 0, 0, Qt::AlignRight);
        grid->addLayout(siteButtons, 0, 1, 1, 2);
        lblSite = new QLabel(this);
        lblSite->setObjectName(QStringLiteral("lblSite"));
        lblSite->setWordWrap(true);
        lblSite->hide();
        grid->addWidget(lblSite, 1, 1, 1, 2);
        connect(btnAddSite, &QPushButton::clicked, this, &TfrmSettings::btnAddSiteClick);
        connect(btnRemoveSite, &QPushButton::clicked, this, &TfrmSettings::btnRemoveSiteClick);
    }
    // Each row goes into the grid's next free row, with its label in column 0 and the edit
    // spanning columns 1 and 2.
    auto addRow = [&](QLineEdit* edit, const char* name, const char* label, const std::string& value,
                      const char* example) {
        edit->setText(ToDisplay(value));
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMinimumWidth(360);
        edit->setPlaceholderText(QString::fromLatin1(example));
        auto* caption = new QLabel(QString::fromLatin1(label), this);
        caption->setBuddy(edit);
        const int row = grid->rowCount();
        grid->addWidget(caption, row, 0, Qt::AlignRight);
        grid->addWidget(edit, row, 1, 1, 2);
        return edit;
    };
    // A TSiteUrlEdit, so Typed reads the address through Address() rather than through the plain
    // text.
    edtSite = new TSiteUrlEdit(this);
    addRow(edtSite, "edtSite", "Site URL:", settings.siteUrl, "https://example.com/counter-k7q2");
    edtHostname = addRow(new QLineEdit(this), "edtHostname", "MYSQL Host:", settings.hostname,
        "localhost   or   db.example.com:3306   or   sqlite:../data/hits.sqlite");
    edtDatabase = addRow(new QLineEdit(this), "edtDatabase", "Database:", settings.database, "counter_stats");
    edtUsername = addRow(new QLineEdit(this), "edtUsername", "Database User:", settings.username, "counter_user");
    edtPassword = addRow(
        new QLineEdit(this), "edtPassword", "User Password:", settings.password, "the database user's password");
    edtPassword->setEchoMode(QLineEdit::Password);

    chkShowPasswords = new QCheckBox(QStringLiteral("Show passwords"), this);
    chkShowPasswords->setObjectName(QStringLiteral("chkShowPasswords"));
    grid->addWidget(chkShowPasswords, grid->rowCount(), 1, 1, 2);

    lblKey = new QLabel(this);
    lblKey->setObjectName(QStringLiteral("lblKey"));
    lblKey->setWordWrap(true);
    btnNewKey = new QPushButton(QStringLiteral("New key"), this);
    btnNewKey->setObjectName(QStringLiteral("btnNewKey"));
    const int keyRow = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("Key:"), this), keyRow, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(lblKey, keyRow, 1);
    grid->addWidget(btnNewKey, keyRow, 2, Qt::AlignTop);

    lblTest = new QLabel(
        QStringLiteral("Test asks the counter's folder with the values above, before anything is saved."), this);
    lblTest->setObjectName(QStringLiteral("lblTest"));
    lblTest->setWordWrap(true);
    btnTest = new QPushButton(QStringLiteral("Test"), this);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    // Hidden without an HTTP client, because btnTestClick would do nothing then.
    btnTest->setVisible(context_.http != nullptr);
    const int testRow = grid->rowCount();
    grid->addWidget(lblTest, testRow, 1);
    grid->addWidget(btnTest, testRow, 2, Qt::AlignTop);

    auto* note = new QLabel(
        QStringLiteral("After save the changes a new configuration file (config.php) will be created."), this);
    note->setWordWrap(true);

    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &TfrmSettings::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSettings::btnCancelClick);
    connect(btnNewKey, &QPushButton::clicked, this, &TfrmSettings::btnNewKeyClick);
    connect(btnTest, &QPushButton::clicked, this, &TfrmSettings::btnTestClick);
    connect(chkShowPasswords, &QCheckBox::clicked, this, &TfrmSettings::chkShowPasswordsClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    // The index right after the grid: AddSection inserts here and counts up, so sections keep the
    // order in which they were added, above the note.
    sectionsAt_ = layout->count();
    layout->addWidget(note);
    layout->addLayout(buttons);
    layout_ = layout;

    // The edits and the two buttons keep the order users know; what came later follows them.
    setTabOrder(edtSite, edtHostname);
    setTabOrder(edtHostname, edtDatabase);
    setTabOrder(edtDatabase, edtUsername);
    setTabOrder(edtUsername, edtPassword);
    setTabOrder(edtPassword, btnOk);
    setTabOrder(btnOk, btnCancel);
    setTabOrder(btnCancel, chkShowPasswords);
    setTabOrder(chkShowPasswords, btnTest);
    setTabOrder(btnTest, btnNewKey);
    if (edtSiteName) {
        setTabOrder(btnNewKey, edtSiteName);
        setTabOrder(edtSiteName, btnAddSite);
        setTabOrder(btnAddSite, btnRemoveSite);
    }
    edtSite->setFocus();

    // With no key yet, the label says that Ok will make one.
    ShowKeyState(false);
    // On the screen's middle rather than over the main window, where a dialog goes by default.
    adjustSize();
    CenterOnScreen(*this);
}

ServerSettings TfrmSettings::Typed() const
{
    // A value shown as it was read keeps its bytes: bytes that are not UTF-8 are shown as
    // Windows-1252, and storing that text would change a value the user never touched.
    auto take = [](const QString& text, const std::string& value) {
        // A field left untouched returns its stored bytes unchanged; an edited field returns the
        // new text converted by FromUser.
        return text == ToDisplay(value) ? value : FromUser(text);
    };
    // The key comes from key_, which Ok and New key set, not from any edit.
    return {.siteUrl = take(edtSite->Address(), settings_.siteUrl),
        .hostname = take(edtHostname->text(), settings_.hostname),
        .database = take(edtDatabase->text(), settings_.database),
        .username = take(edtUsername->text(), settings_.username),
        .password = take(edtPassword->text(), settings_.password),
        .key = key_};
}

std::string TfrmSettings::Refusal(const ServerSettings& typed) const
{
    // An empty Site URL is a setting not made yet, not a wrong one.
    if (!typed.siteUrl.empty() && !IsSiteAddress(typed.siteUrl))
        return kSiteUrlNotWebText;
    // The MySQL host must not be a web address; the refusal text says so.
    if (LooksLikeWebAddress(typed.hostname))
        return kMySqlHostIsWebText;
    return {};
}

void TfrmSettings::Warn(const std::string& text)
{
    // Without a message box, a warning is not shown.
    if (context_.messages)
        context_.messages->Show(text, MessageKind::Warning, MessageButtons::Ok);
}

void TfrmSettings::ShowKeyState(bool madeHere)
{
    if (madeHere)
        lblKey->setText(QStringLiteral("A new key is made. After Ok, upload the new config.php into the counter's "
                                       "folder: until then the counter refuses this program."));
    else if (key_.empty())
        lblKey->setText(QStringLiteral("No key yet: Ok makes one and writes it into config.php."));
    else
        lblKey->setText(QStringLiteral("A key is set. It signs every request and never crosses the network."));
}

void TfrmSettings::btnOkClick()
{
    ServerSettings typed = Typed();
    if (const std::string refusal = Refusal(typed); !refusal.empty()) {
        Warn(refusal);
        return;
    }
    // Stored in key_ as well, so a failing add or save followed by a second Ok uses the same key
    // rather than a new one.
    if (typed.key.empty())
        typed.key = key_ = counter::MakeCounterKey();
    const std::string name = edtSiteName ? FromUser(edtSiteName->text()) : std::string();
    // When adding a site, rename and save are skipped and settings_ keeps the site the window
    // opened on.
    if (adding_) {
        // The site the window opened on stays as it was.
        if (const std::string failure = context_.add(typed, name); !failure.empty()) {
            Warn(failure + " Mend that and press Ok again, or press Cancel.");
            return;
        }
        accept();
        return;
    }
    // context_.siteName is updated after a successful rename, so a retry after a failing save does
    // not rename the site again.
    if (edtSiteName && edtSiteName->text() != ToDisplay(context_.siteName)) {
        if (const std::string failure = context_.rename(name); !failure.empty()) {
            Warn(failure + " Mend that and press Ok again, or press Cancel.");
            return;
        }
        context_.siteName = name;
    }
    if (context_.save) {
        if (const std::string failure = context_.save(typed); !failure.empty()) {
            Warn(failure + " Mend that and press Ok again, or press Cancel.");
            return;
        }
    }
    // Reached only when every step above succeeded, so Cancel after a failure leaves the settings
    // as they were.
    settings_ = typed;
    accept();
}

void TfrmSettings::btnCancelClick()
{
    reject();
}

void TfrmSettings::reject()
{
    // Escape while Test waits for the counter: the window stays until the answer is in.
    if (!testing_)
        QDialog::reject();
}

void TfrmSettings::btnNewKeyClick()
{
    // The new key stays only in the window until Ok, and Cancel throws it away.
    key_ = counter::MakeCounterKey();
    ShowKeyState(true);
    FitHeight(*lblKey);
}

// heightForWidth gives the lines the label needs at its current width, and adjustSize lets the
// window grow to fit them.
void TfrmSettings::FitHeight(QLabel& label)
{
    // A wrapped sentence may take more lines than the window left it: it grows to show it whole.
    label.setMinimumHeight(label.heightForWidth(label.width()));
    adjustSize();
}

void TfrmSettings::chkShowPasswordsClick()
{
    const bool shown = chkShowPasswords->isChecked();
    edtPassword->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    edtSite->SetPasswordShown(shown);
}

void TfrmSettings::btnTestClick()
{
    // The testing_ flag keeps a second Test from starting while one is under way.
    if (!context_.http || testing_)
        return;
    const ServerSettings typed = Typed();
    // Only the host is checked before asking the counter; Refusal's check of the Site URL is left
    // to Ok.
    if (LooksLikeWebAddress(typed.hostname)) {
        lblTest->setText(QString::fromLatin1(kMySqlHostIsWebText));
        return;
    }
    // Disables the buttons for the whole test and enables them again on any way out of this
    // method, an exception included.
    struct Testing {
        TfrmSettings& window;
        explicit Testing(TfrmSettings& w)
            : window(w)
        {
            window.testing_ = true;
            for (QWidget* control : {window.btnOk, window.btnCancel, window.btnTest, window.btnNewKey})
                control->setEnabled(false);
        }
        ~Testing()
        {
            window.testing_ = false;
            for (QWidget* control : {window.btnOk, window.btnCancel, window.btnTest, window.btnNewKey})
                control->setEnabled(true);
        }
    } testing(*this);
    lblTest->setText(QStringLiteral("Asking the counter..."));
    lblTest->setText(ToDisplay(CheckCounterFolder(*context_.http, CounterSiteOf(typed))));
    FitHeight(*lblTest);
}

void TfrmSettings::AddSection(QWidget* section)
{
    layout_->insertWidget(sectionsAt_++, section);
    adjustSize();
    // The wider window wraps the sentences anew: each keeps the lines it needs.
    layout_->activate();
    for (QLabel* sentence : {lblKey, lblTest})
        sentence->setMinimumHeight(sentence->heightForWidth(sentence->width()));
    adjustSize();
    CenterOnScreen(*this);
}

void TfrmSettings::btnAddSiteClick()
{
    if (adding_ || !context_.add)
        return;
    adding_ = true;
    // edtSite is cast to its QLineEdit base so that the braced list has a single element type.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(edtSite), edtHostname, edtDatabase, edtUsername, edtPassword,
             edtSiteName})
        edit->clear();
    edtSiteName->setPlaceholderText(QStringLiteral("a name for the new site"));
    // The key is cleared, so Ok makes a fresh key for the new site rather than reusing the old
    // site's key.
    key_.clear();
    ShowKeyState(false);
    btnAddSite->setEnabled(false);
    btnRemoveSite->setEnabled(false);
    lblSite->setText(QStringLiteral("A new site: Ok adds it with the values below and writes its own config.php. "
                                    "Cancel leaves your sites as they were."));
    lblSite->show();
    FitHeight(*lblSite);
    edtSiteName->setFocus();
}

void TfrmSettings::btnRemoveSiteClick()
{
    if (adding_ || !context_.remove)
        return;
    // An unnamed site is called by the context's name for unnamed sites in the question.
    const std::string name = context_.siteName.empty() ? context_.unnamedSite : context_.siteName;
    if (context_.messages
        && !context_.messages->Show("Remove the site \"" + name
                + "\" from this program? Its settings and its config.php are deleted from this computer; the "
                  "counter on the site itself is not touched.",
            MessageKind::Warning, MessageButtons::OkCancel))
        return;
    if (const std::string failure = context_.remove(); !failure.empty()) {
        Warn(failure);
        return;
    }
    // Set before accept, so the caller can tell a removal from an ordinary Ok.
    removed_ = true;
    accept();
}

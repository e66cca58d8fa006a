#include "shell/WelcomePage.h"

#include "ui/NamedControls.h"
#include "ui/Text.h"
#include "ui/UnexpectedError.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

TWelcomePage::TWelcomePage(QWidget& window, std::function<void(const std::string&)> openLink)
    : openLink_(std::move(openLink))
{
    setObjectName(QStringLiteral("stsWelcome"));
    prfWelcome = new QTextBrowser(this);
    prfWelcome->setObjectName(QStringLiteral("prfWelcome"));
    prfWelcome->setReadOnly(true);
    prfWelcome->setOpenLinks(false);
    connect(prfWelcome, &QTextBrowser::anchorClicked, this, [this](const QUrl& address) {
        RunGuarded([&] {
            if (openLink_)
                openLink_(FromUser(address.toString()));
        });
    });

    auto* bottom = Bar("bottomBar", 39, this);
    bsSkinButton1 = TextButton("bsSkinButton1", "Thanks, just show me the main application", bottom);
    bsSkinButton1->setDefault(true);
    bsSkinButton1->setAutoDefault(true);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(6, 4, 6, 4);
    bottomLayout->addStretch();
    bottomLayout->addWidget(bsSkinButton1);
    bottomLayout->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(prfWelcome);
    layout->addWidget(bottom);

    // The main window is no dialog, so the default button alone would never see Enter while the
    // HTML view has the focus; the keys reach the window itself once the view has passed them
    // on, or when nothing has the focus, as in a window not yet activated.
    window.installEventFilter(this);
}

void TWelcomePage::ShowWelcome(const std::string& html)
{
    prfWelcome->setHtml(ToDisplay(html));
    prfWelcome->setFocus();
}

bool TWelcomePage::IsShown() const
{
    const auto* pages = qobject_cast<const QStackedWidget*>(parentWidget());
    return pages && pages->currentWidget() == this;
}

bool TWelcomePage::eventFilter(QObject*, QEvent* event)
{
    // Enter and the keypad's Enter on the welcome page press its button.
    if (event->type() != QEvent::KeyPress || !IsShown())
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    bsSkinButton1->click();
    return true;
}

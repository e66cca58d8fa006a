// The statistics panel's controls, built once, named as the handlers know them and wired to
// them; what a request holds back; and the History window of the pages chosen.
#include "stats/StatisticsPanel.h"

#include "counter/CounterErrors.h"
#include "counter/CounterRequests.h"
#include "history/FHistory.h"
#include "history/HistoryPeriods.h"
#include "platform/Launcher.h"
#include "shell/UUtils.h"
#include "stats/ListCommands.h"
#include "ui/ElidedLabel.h"
#include "ui/LinkListView.h"
#include "ui/NamedControls.h"
#include "ui/Skin.h"
#include "ui/StatusBar.h"
#include "ui/Text.h"
#include "ui/UnexpectedError.h"

#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Fixed height of the filter bar over the page list; it is also added into kPagesBlockHeight, so
// changing it leaves the list's own 179 pixels at the design size as they are.
constexpr int kFilterBarHeight = 30;
constexpr int kRefererCaptionHeight = 24;
// At the window's design size the page list's block is 179 pixels high (with the filter
// above it) and the referers' block has the rest; a larger window shares its height between
// both in that proportion, and a moved splitter keeps the user's.
constexpr int kPagesBlockHeight = 179 + kFilterBarHeight;
// This height also holds the 24-pixel caption bar and the 46-pixel referer bar, so at the design
// size the referer list itself starts with about 60 pixels.
constexpr int kReferersBlockHeight = 130;

} // namespace

// Order matters here: the two Build methods create the widget members, TListCommands is handed
// those widgets, and Wire connects them last.
TStatisticsPanel::TStatisticsPanel(StatisticsContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context))
{
    // Fixed at 43 pixels and word-wrapped, so the text never takes height from the splitter below
    // it.
    auto* header = new QLabel(
        QStringLiteral(
            "Once you prepare your web pages and upload to your server, you can check here the statistics of "
            "hits. Selecting one Web Page URL you can view details about the refers websites in the lower "
            "section."),
        this);
    header->setObjectName(QStringLiteral("statisticsHeader"));
    header->setWordWrap(true);
    header->setFixedHeight(43);

    // Both blocks are made without a parent; the splitter adopts them when they are added.
    QWidget* pagesBlock = BuildPagesBlock();
    QWidget* referersBlock = BuildReferersBlock();
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(10);
    // Without this, dragging the handle to an end could hide one list entirely.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(pagesBlock);
    splitter->addWidget(referersBlock);
    // Equal factors let both blocks take part when the splitter is resized.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    // 209 and 130 pixels: only their ratio counts once the window is larger than its design size.
    splitter->setSizes({kPagesBlockHeight, kReferersBlockHeight});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    // Stretch 1 gives the splitter every pixel the fixed-height header leaves.
    layout->addWidget(splitter, 1);

    // TListCommands opens page and site addresses through OpenUrl with the context's launcher,
    // while link cells go to ShellOpen directly (see Wire).
    listCommands_ = std::make_unique<TListCommands>(
        context_.messages, context_.chooseSaveFile,
        [this](const std::string& address) { OpenUrl(address, context_.launcher); },
        ListCommandsView{lvwPages, lvwReferers, edtPageFilter, btnSSelectAll, btnDeleteSeg, btnRevfreshSegments}, this);
    // A history asked for from the lists' menus shows that one page, whatever rows are checked.
    listCommands_->OnShowHistory = [this](const std::string& pageCode, const std::string& url) {
        ShowHistory({HistoryPage{pageCode, url}});
    };
    // Wire comes last: its handlers reach listCommands_ and every widget built above.
    Wire();
}

// Defaulted here, where TListCommands is a complete type, because std::unique_ptr must see it to
// delete it.
TStatisticsPanel::~TStatisticsPanel() = default;

// Upper block: the filter, the page list and its bar.
QWidget* TStatisticsPanel::BuildPagesBlock()
{
    auto* pagesBlock = new QWidget;
    auto* filterBar = Bar("filterBar", kFilterBarHeight, pagesBlock);
    edtPageFilter = new QLineEdit(filterBar);
    edtPageFilter->setObjectName(QStringLiteral("edtPageFilter"));
    edtPageFilter->setPlaceholderText(QStringLiteral("Filter pages"));
    edtPageFilter->setClearButtonEnabled(true);
    edtPageFilter->setFixedWidth(300);
    // Starts empty; the filter's handlers write the count beside the field.
    lblPageFilter = new QLabel(filterBar);
    lblPageFilter->setObjectName(QStringLiteral("lblPageFilter"));
    auto* filterBarLayout = new QHBoxLayout(filterBar);
    filterBarLayout->setContentsMargins(4, 3, 8, 3);
    filterBarLayout->addWidget(edtPageFilter);
    filterBarLayout->addSpacing(8);
    filterBarLayout->addWidget(lblPageFilter);
    filterBarLayout->addStretch();
    // The counts sort by value: "10" after "9".
    lvwPages = new TLinkListView({{QStringLiteral("Web Page URL"), 400}, {QStringLiteral("Hits"), 100, true},
                                     {QString::fromLatin1(kPeriodHitsCaption), 100, true}},
        true, QAbstractItemView::SingleSelection, pagesBlock);
    lvwPages->setObjectName(QStringLiteral("lvwPages"));
    // Shown once a counter answers with the period's hits.
    lvwPages->setColumnHidden(static_cast<int>(PageCell::PeriodHits), true);
    // A right click opens the menu without selecting: selecting would load that page's referers.
    lvwPages->SetRightClickSelects(false);
    auto* listBar = Bar("listBar", 34, pagesBlock);
    btnSSelectAll = TextButton("btnSSelectAll", "Select All", listBar);
    btnSClearAll = TextButton("btnSClearAll", "Clear Selection", listBar);
    btnDeleteSeg = TextButton("btnDeleteSeg", "Delete", listBar);
    // Delete All; ShowCommandStates also disables it while the filter hides pages.
    bsSkinButton4 = TextButton("bsSkinButton4", "Delete All", listBar);
    btnRevfreshSegments = TextButton("btnRevfreshSegments", "Refresh", listBar);
    btnHistory = TextButton("btnHistory", "History", listBar);
    // Keeps its text through NoRecords and StoppedShort answers; ShowAnswer rewrites it only for a
    // Complete one.
    lblTotalHits = new QLabel(QStringLiteral("Total: 0 hits"), listBar);
    lblTotalHits->setObjectName(QStringLiteral("lblTotalHits"));
    auto* listBarLayout = new QHBoxLayout(listBar);
    listBarLayout->setContentsMargins(4, 2, 8, 2);
    // Buttons sit left to right in this order; after the stretch, the total sits at the right
    // edge.
    for (QPushButton* button :
        {btnSSelectAll, btnSClearAll, btnDeleteSeg, bsSkinButton4, btnRevfreshSegments, btnHistory})
        listBarLayout->addWidget(button);
    listBarLayout->addStretch();
    listBarLayout->addWidget(lblTotalHits);
    auto* pagesLayout = new QVBoxLayout(pagesBlock);
    pagesLayout->setContentsMargins(0, 0, 0, 0);
    pagesLayout->setSpacing(0);
    pagesLayout->addWidget(filterBar);
    // The list takes any extra height, and the two bars keep theirs.
    pagesLayout->addWidget(lvwPages, 1);
    pagesLayout->addWidget(listBar);
    return pagesBlock;
}

// Lower block: the referer list and its bar.
QWidget* TStatisticsPanel::BuildReferersBlock()
{
    auto* referersBlock = new QWidget;
    auto* captionBar = Bar("refererCaption", kRefererCaptionHeight, referersBlock);
    lblReferersOf = new TElidedLabel(captionBar);
    lblReferersOf->setObjectName(QStringLiteral("lblReferersOf"));
    // Stays until ShowReferersCaption rewrites it after the referer model resets.
    lblReferersOf->SetFullText(QString::fromLatin1(kNoPageSelectedText));
    auto* captionLayout = new QHBoxLayout(captionBar);
    captionLayout->setContentsMargins(6, 2, 8, 2);
    captionLayout->addWidget(lblReferersOf, 1);
    // Unlike the page list it gets false as its second argument and ExtendedSelection, so several
    // referers can be selected at once.
    lvwReferers = new TLinkListView({{QStringLiteral("Referer Domain"), 350}, {QStringLiteral("Keyword"), 150},
                                        {QStringLiteral("Type"), 150}, {QStringLiteral("Hits"), 100, true}},
        false, QAbstractItemView::ExtendedSelection, referersBlock);
    lvwReferers->setObjectName(QStringLiteral("lvwReferers"));
    lblReferersNote = new QLabel(referersBlock);
    lblReferersNote->setObjectName(QStringLiteral("lblReferersNote"));
    lblReferersNote->setContentsMargins(6, 2, 8, 2);
    lblReferersNote->setWordWrap(true);
    // Shown only when there is something to say about the period's hits without a referer.
    lblReferersNote->hide();
    auto* refererBar = Bar("refererBar", 46, referersBlock);
    cbxQueryType = new QComboBox(refererBar);
    cbxQueryType->setObjectName(QStringLiteral("cbxQueryType"));
    // The item order fixes the indices that currentIndexChanged reports: 0 None, 1 Domains, 2
    // Keywords.
    cbxQueryType->addItems({QStringLiteral("None"), QStringLiteral("Domains"), QStringLiteral("Keywords")});
    cbxRefType = new QComboBox(refererBar);
    cbxRefType->setObjectName(QStringLiteral("cbxRefType"));
    cbxRefType->addItems({QStringLiteral("No Advertising Sites"), QStringLiteral("Advertising Sites")});
    for (QComboBox* box : {cbxQueryType, cbxRefType})
        UseSkinnedDropDown(*box);
    // Like lblTotalHits, it starts at zero until a referer answer brings a total.
    lblRefersHits = new QLabel(QStringLiteral("Total: 0 hits"), refererBar);
    lblRefersHits->setObjectName(QStringLiteral("lblRefersHits"));
    auto* refererBarLayout = new QHBoxLayout(refererBar);
    refererBarLayout->setContentsMargins(6, 4, 8, 4);
    refererBarLayout->addWidget(new QLabel(QStringLiteral("Group Referers by:"), refererBar));
    refererBarLayout->addWidget(cbxQueryType);
    refererBarLayout->addSpacing(16);
    refererBarLayout->addWidget(new QLabel(QStringLiteral("Referer Type:"), refererBar));
    refererBarLayout->addWidget(cbxRefType);
    refererBarLayout->addStretch();
    refererBarLayout->addWidget(lblRefersHits);
    auto* referersLayout = new QVBoxLayout(referersBlock);
    referersLayout->setContentsMargins(0, 0, 0, 0);
    referersLayout->setSpacing(0);
    referersLayout->addWidget(captionBar);
    referersLayout->addWidget(lvwReferers, 1);
    // Between the list and the bar, so a shown note takes height from the list, not from the bar.
    referersLayout->addWidget(lblReferersNote);
    referersLayout->addWidget(refererBar);
    return referersBlock;
}

// Every click and change reaches its handler through Guarded, and every lambda runs its body in
// RunGuarded, so all user-started work passes the same wrapper.
void TStatisticsPanel::Wire()
{
    connect(
        btnRevfreshSegments, &QPushButton::clicked, this, Guarded(this, &TStatisticsPanel::btnRevfreshSegmentsClick));
    connect(btnSSelectAll, &QPushButton::clicked, this, Guarded(this, &TStatisticsPanel::btnSSelectAllClick));
    connect(btnSClearAll, &QPushButton::clicked, this, Guarded(this, &TStatisticsPanel::btnSClearAllClick));
    connect(btnDeleteSeg, &QPushButton::clicked, this, Guarded(this, &TStatisticsPanel::btnDeleteSegClick));
    connect(bsSkinButton4, &QPushButton::clicked, this, Guarded(this, &TStatisticsPanel::bsSkinButton4Click));
    connect(btnHistory, &QPushButton::clicked, this, Guarded(this, &TStatisticsPanel::btnHistoryClick));
    // A page row's selection, gained or lost, goes to lvwPagesSelectItem with the row and whether
    // it is now selected.
    connect(lvwPages, &TLinkListView::RowSelectionChanged, this, Guarded(this, &TStatisticsPanel::lvwPagesSelectItem));
    connect(cbxQueryType, &QComboBox::currentIndexChanged, this, Guarded(this, &TStatisticsPanel::cbxQueryTypeChange));
    connect(cbxRefType, &QComboBox::currentIndexChanged, this, Guarded(this, &TStatisticsPanel::cbxRefTypeChange));
    connect(edtPageFilter, &QLineEdit::textChanged, this, Guarded(this, &TStatisticsPanel::edtPageFilterChange));
    // With the custom policy Qt emits customContextMenuRequested instead of showing a menu, and
    // the position is passed on to TListCommands.
    for (TLinkListView* list : {lvwPages, lvwReferers})
        list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvwPages, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& position) { RunGuarded([&] { listCommands_->lvwPagesContextPopup(position); }); });
    connect(lvwReferers, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& position) { RunGuarded([&] { listCommands_->lvwReferersContextPopup(position); }); });
    // A link cell opens its own text as it stands; both lists share this one handler.
    auto openCell = [this](const std::string& text) { context_.launcher.ShellOpen(text); };
    lvwPages->OnOpenLink = openCell;
    lvwReferers->OnOpenLink = openCell;
    // A fill replaces the rows and a filter or a sort rearranges them: the count follows both,
    // and so do the referers, which belong to the selected page alone.
    const QAbstractItemModel* pages = lvwPages->model();
    const auto pagesChanged = [this] {
        RunGuarded([this] {
            ShowFilterState();
            ShowReferersOfSelection();
        });
    };
    // modelReset comes from a fill and layoutChanged from a sort or a filter; both run the same
    // update.
    connect(pages, &QAbstractItemModel::modelReset, this, pagesChanged);
    connect(pages, &QAbstractItemModel::layoutChanged, this, pagesChanged);
    // Only a fill resets the referer model, so the caption is renamed then and not on a sort.
    connect(lvwReferers->model(), &QAbstractItemModel::modelReset, this,
        [this] { RunGuarded([this] { ShowReferersCaption(); }); });
}

// Settings are looked up on every call, so the next request uses a site changed in between.
counter::Site TStatisticsPanel::Counter() const
{
    return CounterSiteOf(context_.settings());
}

// True when the answer was read in full or held no records; false when the request failed, a
// record was short, or showing the answer threw.
bool TStatisticsPanel::LoadList(
    const std::function<ListReply()>& request, TLinkListView& list, QLabel& totalLabel, const char* notCurrent)
{
    // Reset first, so LastRequestCancelled speaks only of this request.
    lastFailure_ = {};
    context_.statusBar.SetText(QStringLiteral("Getting data..."));
    // Cleared in every case, an exception included, unless a failure is said in its place.
    struct ClearStatus {
        TStatusBar& statusBar;
        ~ClearStatus()
        {
            if (statusBar.Text() == QStringLiteral("Getting data..."))
                statusBar.SetText(QString());
        }
    } clearStatus{context_.statusBar};

    ListReply reply = request();
    // A failed request brings no answer, only its failure; the list keeps the rows it had.
    if (!reply.answer) {
        ShowFailure(notCurrent, reply.failure);
        return false;
    }
    // Showing the answer is part of the request: any failure there fails the request.
    try {
        // A StoppedShort answer has already replaced the rows by the time false comes back here.
        if (ShowAnswer(std::move(*reply.answer), list, totalLabel))
            return true;
        context_.statusBar.SetText(QString::fromLatin1(notCurrent)
            + QStringLiteral(" A record of the counter's answer has too few values; the list shows those before it."));
        return false;
    } catch (const std::exception& e) {
        // Reported like a request failure, with cause Other and the counter's actions URL; sent is
        // true because the request did go out.
        ShowFailure(notCurrent,
            {.cause = net::FailureCause::Other, .text = e.what(), .url = counter::ActionsUrl(Counter().url), .sent = true});
        return false;
    }
}

void TStatisticsPanel::ShowFailure(const char* meaning, const net::RequestFailure& failure)
{
    // Kept so that LastRequestCancelled can tell a user's cancel apart from any other failure.
    lastFailure_ = failure;
    QString text = ToDisplay(counter::FailureSentence(failure));
    // Before there is a Site URL nothing was ever current.
    if (!Counter().url.empty())
        text = QString::fromLatin1(meaning) + QLatin1Char(' ') + text;
    context_.statusBar.SetText(text);
}

// The rows are replaced in every outcome: for NoRecords the list empties but the total label
// stays, and true comes back, so an empty list still counts as loaded.
bool TStatisticsPanel::ShowAnswer(StatisticsAnswer answer, TLinkListView& list, QLabel& totalLabel)
{
    list.SetRows(std::move(answer.rows));
    if (answer.outcome == StatisticsAnswer::Outcome::StoppedShort)
        return false;
    if (answer.outcome == StatisticsAnswer::Outcome::Complete) {
        totalLabel.setText(QStringLiteral("Total: %1 hits").arg(answer.total));
        // Optional: with no handler in the context, nothing is processed.
        if (context_.processPendingEvents)
            context_.processPendingEvents();
    }
    return true;
}

std::string TStatisticsPanel::PageCodeOf(int row) const
{
    // Cell gives a view into the row; the std::string copy outlives later changes to the list.
    return std::string(lvwPages->Cell(row, PageCell::PageCode));
}

void TStatisticsPanel::SetCommandsEnabled(bool enabled)
{
    // Stored so that later calls to ShowCommandStates, after a filter change say, apply it again.
    commandsEnabled_ = enabled;
    ShowCommandStates();
}

void TStatisticsPanel::ShowCommandStates()
{
    for (QWidget* command : std::initializer_list<QWidget*>{
             btnSSelectAll, btnSClearAll, btnDeleteSeg, btnRevfreshSegments, btnHistory, cbxQueryType, cbxRefType})
        command->setEnabled(commandsEnabled_);
    // "all" would delete the pages the filter hides as well.
    const bool hidesPages = lvwPages->RowCount() < lvwPages->TotalRowCount();
    bsSkinButton4->setEnabled(commandsEnabled_ && !hidesPages);
    bsSkinButton4->setToolTip(hidesPages ? QString::fromLatin1(kClearFilterToDeleteAllText) : QString());
    // The page list keeps its focus; it only refuses to move its selection.
    lvwPages->SetBusy(!commandsEnabled_);
    // The list commands follow the same state, so their menus and keys are held back too.
    listCommands_->SetCommandsEnabled(commandsEnabled_);
}

void TStatisticsPanel::btnHistoryClick()
{
    // An empty vector (no usable row checked or selected) opens the History of the whole site.
    ShowHistory(PagesForHistory());
}

std::vector<HistoryPage> TStatisticsPanel::PagesForHistory() const
{
    // Example: rows 2 and 5 checked, row 5 without a code: only row 2 goes in; had row 5 been the
    // only checked row, the selected row would be used.
    std::vector<HistoryPage> pages;
    const auto add = [&](int row) {
        const std::string_view code = lvwPages->Cell(row, PageCell::PageCode);
        if (!code.empty())
            pages.push_back({std::string(code), std::string(lvwPages->Cell(row, PageCell::Url))});
    };
    // RowCount counts the rows the filter shows, so checked pages that the filter hides are left
    // out.
    for (int row = 0; row < lvwPages->RowCount(); ++row)
        if (lvwPages->IsChecked(row))
            add(row);
    if (pages.empty())
        if (const std::optional<int> selected = lvwPages->SelectedRow())
            add(*selected);
    return pages;
}

void TStatisticsPanel::ShowHistory(const std::vector<HistoryPage>& pages)
{
    // A clock the context leaves empty falls back to the system's seconds since the epoch.
    std::function<std::int64_t()> clock = context_.clock;
    if (!clock)
        clock = [] { return QDateTime::currentSecsSinceEpoch(); };
    // The dialog is parented to the top-level window and gets the same HTTP client, counter and
    // messages as the panel, with the time zone resolved by name at opening.
    TfrmHistory history(pages,
        {&context_.http, Counter(), &context_.messages, context_.chooseSaveFile, clock,
            TimeZoneNamed(context_.timeZone)},
        window());
    // A context's showModal runs the dialog in its place; otherwise exec blocks until the window
    // closes.
    if (context_.showModal)
        context_.showModal(history);
    else
        history.exec();
}

/*
 * Implements the news dialog. TNewsItemsModel holds the rows shown by TNewsListView, and TfrmNews
 * splits the news records into those rows on the first show, then selects the top row. Each
 * selection change fetches that item's HTML through TNewsClient and shows it in a content view
 * that loads no resources. While a fetch runs, Busy is true, and the list's press, key and
 * selectionCommand handlers ask OnChanging, which then refuses any change. An item whose numeric
 * id exceeds lastReadId_ becomes the new mark and is handed to writeLastNewsId_.
 */
#include "news/FNews.h"

#include "news/NewsClient.h"
#include "text/TextRoutines.h"
#include "ui/Text.h"
#include "ui/UnexpectedError.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Longer cells are cut for the screen: nobody reads a megabyte in one cell, and measuring
// it on every repaint would stall the window.
constexpr std::size_t kDisplayLimit = 1024;

// Cells of up to 1024 bytes are shown whole. A longer cell is cut at byte 1024 and stepped back
// over at most three continuation bytes (10xxxxxx). For example, a three-byte character starting
// at byte 1023 puts a continuation byte at 1024, so the cut moves to 1023 and the first 1023 bytes
// are shown, followed by an ellipsis.
QString DisplayCell(const std::string& bytes)
{
    if (bytes.size() <= kDisplayLimit)
        return ToDisplay(bytes);
    std::size_t cut = kDisplayLimit;
    // Not inside a UTF-8 sequence, so valid UTF-8 stays valid.
    for (int back = 0; back < 3 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    return ToDisplay(bytes.substr(0, cut)) + QChar(0x2026);
}

// The content comes from a server: it may not read the user's files, so it loads nothing.
class NewsContentView final : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // An empty variant for every resource means images or style sheets named in the HTML are not
    // fetched.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

} // namespace

class TNewsItemsModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(std::vector<TNewsListView::Row> rows)
    {
        // A full reset makes the attached view drop its indexes and selection into the old rows.
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const std::vector<TNewsListView::Row>& Rows() const { return rows_; }

    int rowCount(const QModelIndex& parent) const override
    {
        // A flat table: only the invisible root has rows.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("News Title") : QStringLiteral("Published");
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Roles other than display and font get nothing, so the view's defaults apply.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::FontRole))
            return {};
        const TNewsListView::Row& row = rows_[static_cast<std::size_t>(index.row())];
        if (role == Qt::FontRole) {
            // Read rows get the view's normal font.
            if (!row.unread)
                return {};
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (index.column() == 0)
            return DisplayCell(row.title);
        // " (new)" is added after any cut, so it always shows in full.
        return row.unread ? DisplayCell(row.published) + QStringLiteral(" (new)") : DisplayCell(row.published);
    }
    // Without ItemIsEditable, cells cannot be edited even if the edit triggers change.
    Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled | Qt::ItemIsSelectable; }

private:
    std::vector<TNewsListView::Row> rows_;
};

TNewsListView::TNewsListView(QWidget* parent)
    : QTreeView(parent),
      model_(new TNewsItemsModel(this))
{
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::Fixed);
    // The date column stays 160 pixels wide, and the title column takes the rest of the width.
    header()->resizeSection(1, 160);
    header()->setSectionsMovable(false);
    // The selected row stays marked while the content view has the focus.
    QPalette colours = palette();
    // Copies the active highlight colours into the inactive group.
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);
}

void TNewsListView::SetRows(std::vector<Row> rows)
{
    model_->SetRows(std::move(rows));
}

int TNewsListView::RowCount() const
{
    return static_cast<int>(model_->Rows().size());
}

const TNewsListView::Row& TNewsListView::RowAt(int index) const
{
    // at() throws std::out_of_range for an index outside the rows.
    return model_->Rows().at(static_cast<std::size_t>(index));
}

int TNewsListView::SelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    // With single selection, there is at most one selected row.
    return rows.isEmpty() ? -1 : rows.front().row();
}

QRect TNewsListView::RowRect(int index) const
{
    return visualRect(model_->index(index, 0));
}

// Answering NoUpdate leaves the selection unchanged for any event that asks here.
QItemSelectionModel::SelectionFlags TNewsListView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    if (!MayChange())
        return QItemSelectionModel::NoUpdate;
    return QTreeView::selectionCommand(index, event);
}

void TNewsListView::mousePressEvent(QMouseEvent* event)
{
    // Refused, neither the selection nor the current row may move.
    if (!MayChange())
        return event->ignore();
    QTreeView::mousePressEvent(event);
}

void TNewsListView::keyPressEvent(QKeyEvent* event)
{
    if (!MayChange())
        return event->ignore();
    // Focus makes the first row current without selecting it, and Down would then step over
    // the newest item: with nothing selected, the first arrow key selects the first row.
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    if (arrow && SelectedRow() < 0 && RowCount() > 0) {
        const QModelIndex first = model_->index(0, 0);
        // Selects the whole row and makes it current. The resulting selectionChanged signal
        // fetches its content like any other selection.
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(first);
        return event->accept();
    }
    QTreeView::keyPressEvent(event);
}

// newsList_, branding_ and client_ are kept as references, so those objects must outlive the
// dialog.
TfrmNews::TfrmNews(const std::vector<std::string>& newsList, const BrandingInfo& branding, TNewsClient& client,
    std::string lastReadId, WriteLastNewsId writeLastNewsId, QWidget* parent)
    : QDialog(parent),
      newsList_(newsList),
      branding_(branding),
      client_(client),
      lastReadId_(std::move(lastReadId)),
      writeLastNewsId_(std::move(writeLastNewsId))
{
    setObjectName(QStringLiteral("frmNews"));
    setWindowTitle(QStringLiteral("News"));
    setModal(true);
    resize(682, 411);

    auto* listPanel = new QWidget;
    listPanel->setObjectName(QStringLiteral("panItems"));
    lvwItems = new TNewsListView(listPanel);
    lvwItems->setObjectName(QStringLiteral("lvwItems"));
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(lvwItems);

    prfEditorNews = new NewsContentView;
    prfEditorNews->setObjectName(QStringLiteral("prfEditorNews"));
    prfEditorNews->setReadOnly(true);
    prfEditorNews->setOpenLinks(false);

    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(10);
    splitter->setChildrenCollapsible(false);
    listPanel->setMinimumHeight(10);
    prfEditorNews->setMinimumHeight(10);
    splitter->addWidget(listPanel);
    splitter->addWidget(prfEditorNews);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // The content pane gets 255 pixels: 411 minus the 105-pixel list, the 10-pixel handle and the
    // 41-pixel bottom bar.
    splitter->setSizes({105, 411 - 105 - 10 - 41});

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("bottomBar"));
    bottom->setFixedHeight(41);
    btnExit = new QPushButton(QStringLiteral("Close"), bottom);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setFixedSize(97, 20);
    btnExit->setDefault(true);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addStretch();
    bottomLayout->addWidget(btnExit);
    bottomLayout->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter, 1);
    layout->addWidget(bottom);

    // The list refuses every change while lvwItemsChanging reports a fetch running.
    lvwItems->OnChanging = [this] { return lvwItemsChanging(); };
    connect(lvwItems->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        Guarded(this, &TfrmNews::lvwItemsChange));
    connect(btnExit, &QPushButton::clicked, this, Guarded(this, &TfrmNews::btnExitClick));
    connect(prfEditorNews, &QTextBrowser::anchorClicked, this, [this](const QUrl& address) {
        RunGuarded([&] {
            if (OnOpenLink)
                OnOpenLink(FromUser(address.toString()));
        });
    });
}

void TfrmNews::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // shown_ keeps FormShow to the first show, so showing the dialog again neither rebuilds the
    // rows nor moves the window.
    if (!shown_) {
        shown_ = true;
        RunGuarded([this] { FormShow(); });
    }
}

void TfrmNews::FormShow()
{
    if (const QScreen* display = screen())
        move(display->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    std::vector<TNewsListView::Row> rows;
    rows.reserve(newsList_.size());
    std::vector<std::string> fields;
    const std::int32_t lastRead = Int32OrZero(lastReadId_);
    for (const std::string& record : newsList_) {
        // A short record shows its missing fields as empty.
        SplitFields('^', record, fields);
        // Pads a record to three fields; extra fields are ignored. For example, "7^Title" gives id
        // "7", title "Title" and an empty date.
        fields.resize(std::max<std::size_t>(fields.size(), 3));
        // An id equal to the last one read counts as read.
        const bool unread = Int32OrZero(fields[0]) > lastRead;
        rows.push_back({std::move(fields[1]), std::move(fields[2]), std::move(fields[0]), unread});
    }
    lvwItems->SetRows(std::move(rows));
    // The window opens on the newest item with its content shown, not on a row that looks
    // chosen above an empty page.
    if (lvwItems->RowCount() > 0) {
        const QModelIndex newest = lvwItems->model()->index(0, 0);
        // With no rows, nothing is selected and the content view stays empty.
        lvwItems->selectionModel()->setCurrentIndex(
            newest, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

bool TfrmNews::lvwItemsChanging() const
{
    return !Busy;
}

void TfrmNews::SetWaitCursor(bool waiting)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{lvwItems, prfEditorNews, this}) {
        if (waiting)
            widget->setCursor(Qt::WaitCursor);
        else
            widget->unsetCursor();
    }
    // The views draw their own cursors over their viewports; the content view's changes with
    // what lies under the mouse, so it is given back as it was.
    if (waiting) {
        // The content viewport's cursor may be one set for what is under the mouse, such as a
        // link, so it is saved before the wait cursor replaces it.
        contentCursor_ = prfEditorNews->viewport()->cursor();
        lvwItems->viewport()->setCursor(Qt::WaitCursor);
        prfEditorNews->viewport()->setCursor(Qt::WaitCursor);
    } else {
        lvwItems->viewport()->unsetCursor();
        prfEditorNews->viewport()->setCursor(contentCursor_);
    }
}

void TfrmNews::lvwItemsChange()
{
    const int selected = lvwItems->SelectedRow();
    // A fetch never starts while another runs, nor when the selection becomes empty.
    if (selected < 0 || Busy)
        return;
    const std::string newsId = lvwItems->RowAt(selected).id;
    Busy = true;
    SetWaitCursor(true);
    // The destructor runs on every return path below, and on an exception, so the cursors and Busy
    // are always restored.
    struct Restore {
        TfrmNews* window;
        ~Restore()
        {
            window->SetWaitCursor(false);
            window->Busy = false;
        }
    } restore{this};

    const auto tier = NewsTierFor(branding_);
    // Without a tier, or when the fetch fails below, the previous content stays shown and the mark
    // does not move.
    if (!tier)
        return;
    std::string html;
    if (!client_.FetchNewsDetails(
            tier->publisherId, branding_.BranderCode, tier->productType, kNewsTarget, newsId, html))
        return;
    prfEditorNews->setHtml(ToDisplay(html));
    // Only a newer item moves the mark: after reading item 2 and then item 1, item 2 is still
    // read and the next start must not announce it again.
    if (Int32OrZero(newsId) <= Int32OrZero(lastReadId_))
        return;
    // The mark is updated in memory even when no writer was given, so later reads compare against
    // it.
    lastReadId_ = newsId;
    if (writeLastNewsId_)
        writeLastNewsId_(newsId);
}

void TfrmNews::btnExitClick()
{
    // Closes the dialog with the Accepted result.
    done(QDialog::Accepted);
}

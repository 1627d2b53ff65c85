/*
 * Builds a RowFilter from the toolbar's controls and gives it to the list's rows. Port, kind and
 * Hex changes apply at once through Apply, while typed text waits for Enter, or for the field
 * being emptied. Apply reads all the controls anew each time, so the controls themselves are the
 * only state, and it reports the outcome through FilterChanged.
 */
#include "FilterBar.h"
#include "PortChoice.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "CKorvaneView.h"
#include "CaptureListView.h"
#include "RowFilter.h"

namespace korvane {

namespace {
// In the order of kinds_, names and tips: one index serves all four.
constexpr std::uint32_t kKinds[3] = {RowFilter::kData, RowFilter::kErrors, RowFilter::kModem};
}  // namespace

FilterBar::FilterBar(CaptureListView& list, QWidget* parent)
    : QToolBar("Filter", parent),
      list_(list),
      port_(new QComboBox(this)),
      match_(new QLineEdit(this)) {
    setObjectName("filterbar");
    addWidget(new QLabel(" Show: ", this));
    // The item data is the port number; -1 stands for no port limit, and Apply sets a port from 0
    // up.
    port_->addItem("All ports", -1);
    port_->setToolTip("Show the rows of one port only");
    addWidget(port_);
    const char* names[3] = {"Data", "Errors", "Modem"};
    const char* tips[3] = {"Show rows of received bytes", "Show line errors and warnings",
                           "Show modem-line changes"};
    for (int i = 0; i < 3; ++i) {
        kinds_[i] = addAction(names[i]);
        kinds_[i]->setCheckable(true);
        kinds_[i]->setChecked(true);
        kinds_[i]->setToolTip(tips[i]);
        // Connected after setChecked, which would otherwise run Apply while the later actions and
        // hex_ are not made yet.
        connect(kinds_[i], &QAction::toggled, this, &FilterBar::Apply);
    }
    match_->setPlaceholderText("holding text or hex bytes");
    match_->setClearButtonEnabled(true);
    match_->setToolTip(
        "Show only rows holding this text (case ignored) or these hex bytes; "
        "Enter applies");
    match_->setMaximumWidth(fontMetrics().horizontalAdvance(match_->placeholderText()) * 3 / 2);
    addWidget(match_);
    hex_ = addAction("Hex");
    hex_->setCheckable(true);
    hex_->setToolTip("The text is hex bytes such as 0D 0A or 7E ?? 01");
    connect(hex_, &QAction::toggled, this, &FilterBar::Apply);
    // Connected after the first item was added, as that already changes the current index.
    connect(port_, &QComboBox::currentIndexChanged, this, &FilterBar::Apply);
    connect(match_, &QLineEdit::returnPressed, this, &FilterBar::Apply);
    // Clearing the field shows every row again at once.
    connect(match_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Text typed but never applied has set no pattern, so deleting it does not filter the rows
        // again.
        if (text.isEmpty() && list_.Rows().Filter().pattern) {
            Apply();
        }
    });
}

QAction* FilterBar::KindAction(int kind) const {
    for (int i = 0; i < 3; ++i) {
        // The kind is one of the RowFilter flags by itself; a combination of flags matches none
        // and gives null.
        if (static_cast<int>(kKinds[i]) == kind) {
            return kinds_[i];
        }
    }
    return nullptr;
}

void FilterBar::SetPorts(const std::vector<int>& ports) {
    if (OfferPorts(*port_, ports)) {
        Apply();
    }
}

void FilterBar::Apply() {
    RowFilter filter;
    if (const int port = port_->currentData().toInt(); port >= 0) {
        filter.port = port;
    }
    // Starts from no kinds and adds the checked ones, so with all three off the filter holds 0.
    filter.kinds = 0;
    for (int i = 0; i < 3; ++i) {
        if (kinds_[i]->isChecked()) {
            filter.kinds |= kKinds[i];
        }
    }
    const QString text = match_->text();
    if (!text.isEmpty()) {
        if (hex_->isChecked()) {
            std::string error;
            filter.pattern = BytePattern::Hex(text.toStdString(), &error);
            // Bytes that cannot be read leave the rows under their earlier filter: the message
            // goes out and SetFilter is not reached.
            if (!filter.pattern) {
                emit FilterChanged(QString("Filter: %1").arg(QString::fromStdString(error)));
                return;
            }
        } else {
            // The pattern is put in the local 8-bit encoding, since it is to match received bytes
            // and not Unicode text.
            filter.pattern = BytePattern::Text(text.toLocal8Bit().toStdString(), true);
        }
    }
    list_.Rows().SetFilter(filter);
    // An empty message tells listeners that the filter was taken, where an error would carry text.
    emit FilterChanged({});
}

}  // namespace korvane

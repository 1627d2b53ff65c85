/*
 * Turns the toolbar's fields into a FrameFilter and puts it in force on the frames view. Changes
 * in the fields lead to Apply, which reads all of them afresh, so no filter state is kept here. It
 * hands the filter to the rows, has the table model announce the result and only then emits
 * FilterChanged. A wrong unit ends Apply before anything is changed.
 */
#include "FramesFilterBar.h"
#include "PortChoice.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "AnalysedFrame.h"
#include "FrameFilter.h"
#include "FrameRows.h"
#include "FramesListView.h"
#include "FramesTableModel.h"
#include "ModbusMessage.h"

namespace korvane {

namespace {

// The status choices: what each shows.
struct StatusChoice {
    const char* name;
    // None leaves the status out of the filter, whereas 0 is a real condition that asks for frames
    // without any fault; the two must not be merged.
    std::optional<std::uint32_t> status;
};
// The status box is filled in this order and Apply uses its index to look up the entry here, so
// the box must not be sorted or given items of its own.
const StatusChoice kStatuses[] = {
    {"Any status", std::nullopt},
    {"Sound", 0u},
    {"Any fault", FrameFilter::kAnyFault},
    {"CRC bad", frameStatus::kCheckBad},
    {"Exception", frameStatus::kException},
    {"No response", frameStatus::kNoResponse},
    {"Unexpected", frameStatus::kUnexpected},
    {"Incomplete", frameStatus::kIncomplete},
    {"Line error", frameStatus::kLineError},
    {"Gap inside", frameStatus::kPauseInside},
};

}  // namespace

FramesFilterBar::FramesFilterBar(FramesListView& frames, QWidget* parent)
    : QToolBar("Frames Filter", parent),
      frames_(frames),
      port_(new QComboBox(this)),
      unit_(new QLineEdit(this)),
      function_(new QComboBox(this)),
      status_(new QComboBox(this)),
      text_(new QLineEdit(this)) {
    // Qt's saved window state finds toolbars by object name, so another name would lose a saved
    // position.
    setObjectName("framesfilterbar");
    addWidget(new QLabel(" Frames: ", this));
    port_->addItem("All ports", -1);
    port_->setToolTip("Show the frames of one port only");
    addWidget(port_);
    unit_->setPlaceholderText("any unit");
    unit_->setToolTip("Show only Modbus frames of this unit (0 to 255)");
    // Each field keeps room for its hint at 1024 pixels wide: the function list, whose names are
    // long, gives way instead.
    unit_->setMinimumWidth(fontMetrics().horizontalAdvance(unit_->placeholderText() + "M"));
    unit_->setMaximumWidth(fontMetrics().horizontalAdvance(unit_->placeholderText()) * 2);
    addWidget(unit_);
    function_->addItem("Any function", -1);
    // Modbus marks an exception reply by setting the top bit of the function code, so functions
    // themselves end at 127.
    for (int code = 1; code < 128; ++code) {
        const std::string name = ModbusMessage::FunctionName(static_cast<std::uint8_t>(code));
        // FunctionName gives codes without a name of their own a text with this prefix; leaving
        // them out keeps the list to named functions.
        if (name.rfind("Function 0x", 0) != 0) {
            function_->addItem(QString("%1 %2").arg(code).arg(QString::fromStdString(name)), code);
        }
    }
    function_->setToolTip("Show only Modbus frames of this function (and its exceptions)");
    function_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    function_->setMinimumContentsLength(11);
    addWidget(function_);
    for (const StatusChoice& choice : kStatuses) {
        status_->addItem(choice.name);
    }
    status_->setToolTip("Show only sound frames, or frames with a fault");
    addWidget(status_);
    text_->setPlaceholderText("holding text");
    text_->setClearButtonEnabled(true);
    text_->setToolTip(
        "Show only frames whose bytes, summary or status hold this text (case ignored); "
        "Enter applies");
    text_->setMinimumWidth(fontMetrics().horizontalAdvance(text_->placeholderText() + "MMM"));
    text_->setMaximumWidth(fontMetrics().horizontalAdvance(text_->placeholderText()) * 3);
    addWidget(text_);
    // Connected only after the boxes are filled: the first item added to a box moves its index
    // from -1 to 0, which would already run Apply.
    connect(port_, &QComboBox::currentIndexChanged, this, &FramesFilterBar::Apply);
    connect(function_, &QComboBox::currentIndexChanged, this, &FramesFilterBar::Apply);
    connect(status_, &QComboBox::currentIndexChanged, this, &FramesFilterBar::Apply);
    connect(unit_, &QLineEdit::textChanged, this, &FramesFilterBar::Apply);  // a unit as typed
    connect(text_, &QLineEdit::returnPressed, this, &FramesFilterBar::Apply);
    // Clearing a field shows the frames it hid again at once.
    const auto cleared = [this](const QString& text) {
        if (text.isEmpty()) {
            Apply();
        }
    };
    // Typed text waits for Enter, but an emptied field applies at once, also through its clear
    // button.
    connect(text_, &QLineEdit::textChanged, this, cleared);
}

void FramesFilterBar::SetPorts(const std::vector<int>& ports) {
    // The filter is applied again only when OfferPorts returns true, so offering ports doesn't by
    // itself filter the frames anew.
    if (OfferPorts(*port_, ports)) {
        Apply();
    }
}

void FramesFilterBar::Apply() {
    FrameFilter filter;
    if (const int port = port_->currentData().toInt(); port >= 0) {
        filter.port = port;
    }
    if (const QString unit = unit_->text().trimmed(); !unit.isEmpty()) {
        bool number = false;
        // Base 0 follows the C prefixes: "17" and "0x11" are both unit 17, while "010" is octal
        // and means 8.
        const int value = unit.toInt(&number, 0);
        if (!number || value < 0 || value > 255) {
            // The filter in force stays as it was. Until the unit is corrected or cleared, changes
            // in the other fields only bring this message again.
            emit FilterChanged("Filter: a unit is a number from 0 to 255");
            return;
        }
        filter.unit = static_cast<std::uint8_t>(value);
    }
    // "Any function" carries -1 and leaves the condition unset.
    if (const int function = function_->currentData().toInt(); function > 0) {
        filter.function = static_cast<std::uint8_t>(function);
    }
    const int status = status_->currentIndex();
    // The index is -1 when nothing is selected, so it is tested before it is used on the table.
    if (status >= 0 && static_cast<std::size_t>(status) < std::size(kStatuses)) {
        filter.status = kStatuses[status].status;
    }
    // Text typed but not yet entered is taken too when another field causes the Apply.
    filter.text = text_->text().toStdString();
    frames_.Rows().SetFilter(filter);
    // The rows changed under the model, so it is told at once instead of at the view's next
    // refresh; listeners of the signal then find both in step.
    frames_.Model().Sync();
    emit FilterChanged({});
}

}  // namespace korvane

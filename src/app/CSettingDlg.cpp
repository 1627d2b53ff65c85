/*
 * Builds the configuration dialog, fills its controls from `config`, and on OK checks them and
 * writes them back. The constructor only creates, lays out and connects the widgets; LoadControls
 * copies the values in, and exec calls it when nobody has yet. While the dialog is open, the
 * Device fields follow the COM numbers and are resized as their text changes, and check boxes
 * enable or hide what depends on them. accept gathers the checked values in locals and touches
 * `config` only after the last check has passed, so a refused OK or a Cancel leaves `config` as it
 * was.
 */
#include "CSettingDlg.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <initializer_list>

#include "ChannelSettings.h"
#include "DemoLink.h"
#include "PortState.h"
#include "SerialDeviceList.h"
#include "WindowTriggers.h"

namespace korvane {

const char* const CSettingDlg::kSamePortsMessage = " Please check 2 differents COM Ports ";

namespace {

// What a window manager's frame takes beside a dialog, left and right.
constexpr int kWindowFrame = 8;

// One choice of a fixed list: the text shown and the number kept as the item's data. Fill stores
// the number, Take reads it back, so the position of an item in its list carries no meaning.
struct Item {
    const char* text;
    std::uint32_t value;
};

constexpr Item kParities[] = {
    {"NOPARITY", 0}, {"ODDPARITY", 1}, {"EVENPARITY", 2}, {"MARKPARITY", 3}, {"SPACEPARITY", 4}};
constexpr Item kStopBits[] = {{"ONE STOP BIT", 0}, {"1.5 STOP BITS", 1}, {"TWO STOP BITS", 2}};
// A stored size outside these three, such as 5, matches no item: the list shows no selection and
// Take leaves the 5 in place on OK.
constexpr Item kByteSizeItems[] = {{"6 bits/Bytes", 6}, {"7 bits/Bytes", 7}, {"8 bits/Bytes", 8}};

// Empties the list before filling it, so that loading the controls again does not double the
// items. The selection is found by the item's data, not by its text.
template <typename Items>
void Fill(QComboBox* list, const Items& items, std::uint32_t selected) {
    list->clear();
    for (const Item& item : items) {
        list->addItem(item.text, item.value);
    }
    list->setCurrentIndex(list->findData(selected));  // -1: no selection
}

// The value of the selected item, or the member as it was when nothing is selected.
template <typename T>
void Take(const QComboBox* list, T& member) {
    // An index of -1 has no data, and toUInt would turn that into 0, a real value in the parity
    // and stop bit lists; the member is left alone instead.
    if (list->currentIndex() >= 0) {
        member = static_cast<T>(list->currentData().toUInt());
    }
}

// What the numbers of the capture's files show while their boxes are not checked.
constexpr int kDefaultRotateMegabytes = 100;
constexpr int kDefaultRotateMinutes = 60;
// With this fallback a configuration whose keep is 0 shows an unchecked box beside 10; the 10 is
// stored only if the user checks the box.
constexpr int kDefaultKeep = 10;

// A number of the capture's files: checked, its value; else 0 (none).
std::uint32_t Rotation(const QCheckBox* box, const QSpinBox* edit) {
    // The number is ignored while the box is unchecked, so the fallback shown there does not reach
    // the configuration.
    return box->isChecked() ? static_cast<std::uint32_t>(edit->value()) : 0;
}

// The reverse of Rotation: 0 unchecks the box and shows the fallback, another value checks it and
// shows that value.
void ShowRotation(QCheckBox* box, QSpinBox* edit, std::uint32_t value, int fallback) {
    box->setChecked(value != 0);
    // Limited while still unsigned, before the cast to int, so that a huge value cannot become
    // negative. With a maximum of 1000000, a stored 5000000 shows as 1000000, which is also what
    // OK then stores.
    edit->setValue(value != 0 ? static_cast<int>(std::min<std::uint32_t>(
                                    value, static_cast<std::uint32_t>(edit->maximum())))
                              : fallback);
}

// The range starts at 1 because 0 means "none" in the configuration: a checked box then yields a
// number that cannot be mistaken for an unchecked one. The caller must put the result in a layout,
// which gives it a parent.
QSpinBox* RotationEdit(int highest, const char* suffix) {
    auto* edit = new QSpinBox;
    edit->setRange(1, highest);
    edit->setSuffix(suffix);
    return edit;
}

// Speeds offered after the twelve of the list detection steps through.
constexpr std::uint32_t kFastBaudRates[] = {115200, 230400, 460800, 921600};

}  // namespace

// Leaves the controls without the configuration's values: the caller sets the value members after
// construction, and LoadControls reads them later.
CSettingDlg::CSettingDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Korvane Configuration Box");
    // One grid for the labels and both channels, so that every label stays on its row whatever
    // is hidden: a hidden control leaves its cell empty and the row keeps channel 1's control.
    auto* grid = new QGridLayout;
    // Grid rows, and at the same time the indexes of `cells` below. A new row needs its control at
    // the same position there, and kRows must stay last since it is the array's size and the first
    // row below the channels.
    enum Row {
        kTitle,
        kEnable,
        kDetection,
        kPort,
        kSpeed,
        kParity,
        kStop,
        kSize,
        kDevice,
        kSummary,
        kDsr,
        kCts,
        kRows
    };
    // In the order of the rows kPort to kDevice: kPort is 3 and kDevice 8, so the six texts are
    // taken with `row - kPort`, 0 to 5. Inserting a row between those two needs a text here as
    // well.
    const char* rowLabels[] = {"COM Port", "BaudRate", "Parity", "Stop Bit", "Byte Size", "Device"};
    for (int row = kPort; row <= kDevice; ++row) {
        grid->addWidget(new QLabel(rowLabels[row - kPort]), row, 0);
    }
    for (int c = 0; c < 2; ++c) {
        // Column 0 holds the labels, so channel index 0 goes to column 1 and index 1 to column 2.
        Channel& ch = channels[static_cast<std::size_t>(c)];
        auto* title = new QLabel(c == 0 ? "Channel 1" : "Channel 2");
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        ch.enable = new QCheckBox("Enable");
        ch.detection = new QCheckBox("Allow protocol detection");
        ch.port = new QComboBox;
        ch.baudRate = new QComboBox;
        // Any speed may be typed in: today's adapters run at speeds the list does not hold.
        ch.baudRate->setEditable(true);
        ch.baudRate->setInsertPolicy(QComboBox::NoInsert);
        // The validator limits typing but lets unfinished text such as an empty field stand, and
        // text set by the program does not pass through it. accept therefore checks the same range
        // again.
        ch.baudRate->setValidator(new QIntValidator(1, 4'000'000, ch.baudRate));
        ch.parity = new QComboBox;
        ch.stopBits = new QComboBox;
        ch.byteSize = new QComboBox;
        ch.device = new QComboBox;
        ch.device->setEditable(true);
        // A typed path stays as typed: Return must not turn it into a list entry without a path.
        ch.device->setInsertPolicy(QComboBox::NoInsert);
        ch.device->setMinimumContentsLength(18);
        // Its width is the path's (FitDeviceFields), never that of the longest description in
        // its list, which the open list shows (WidenDeviceList).
        ch.device->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        ch.summary = new QLabel;
        ch.dsrAware = new QCheckBox("DSR aware");
        ch.ctsAware = new QCheckBox("CTS aware");
        QWidget* const cells[kRows] = {title,       ch.enable,  ch.detection, ch.port,
                                       ch.baudRate, ch.parity,  ch.stopBits,  ch.byteSize,
                                       ch.device,   ch.summary, ch.dsrAware,  ch.ctsAware};
        for (int row = 0; row < kRows; ++row) {
            grid->addWidget(cells[row], row, c + 1);
        }
    }
    // Column 3 stays empty, a gap of 12 pixels between the channels and the right-hand part in
    // column 4.
    grid->setColumnMinimumWidth(3, 12);
    synchroniseSpeedBox = new QCheckBox("Synchronise Speed");
    binaryBlocEdit = new QLineEdit;
    asciiBlocEdit = new QLineEdit;
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSettingDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSettingDlg::reject);
    // `clicked` comes from the user only, not from setChecked, which is why LoadControls calls
    // OnSynchroniseSpeed itself.
    connect(synchroniseSpeedBox, &QCheckBox::clicked, this, &CSettingDlg::OnSynchroniseSpeed);
    auto* right = new QGridLayout;
    right->addWidget(buttons, 0, 0, 1, 2);
    right->addWidget(synchroniseSpeedBox, 1, 0, 1, 2);
    right->addWidget(new QLabel("Binary Bloc Length"), 2, 0);
    right->addWidget(binaryBlocEdit, 2, 1);
    right->addWidget(new QLabel("Ascii Bloc Length"), 3, 0);
    right->addWidget(asciiBlocEdit, 3, 1);
    resumeBox = new QCheckBox("Resume when a device comes back");
    resumeBox->setToolTip(
        "When a port is lost while capturing (an unplugged adapter), wait for the device and go on "
        "capturing when it is back");
    right->addWidget(resumeBox, 4, 0, 1, 2);
    // The empty row 5 takes the spare height, which keeps the buttons and fields above it together
    // at the top.
    right->setRowStretch(5, 1);
    grid->addLayout(right, 0, 4, kRows, 1);
    auto* files = new QGroupBox("Files of a live capture");
    auto* filesGrid = new QGridLayout(files);
    rotateSizeBox = new QCheckBox("New file every");
    rotateSizeEdit = RotationEdit(1'000'000, " MB");
    rotateTimeBox = new QCheckBox("or every");
    rotateTimeEdit = RotationEdit(100'000, " minutes");
    keepBox = new QCheckBox("Keep only the last");
    keepEdit = RotationEdit(100'000, " files");
    filesGrid->addWidget(rotateSizeBox, 0, 0);
    filesGrid->addWidget(rotateSizeEdit, 0, 1);
    filesGrid->addWidget(rotateTimeBox, 0, 2);
    filesGrid->addWidget(rotateTimeEdit, 0, 3);
    filesGrid->addWidget(keepBox, 1, 0);
    filesGrid->addWidget(keepEdit, 1, 1);
    auto* memoryLabel = new QLabel("Records in memory");
    memoryEdit = new QSpinBox;
    memoryEdit->setRange(0, 1'000'000);
    memoryEdit->setSuffix(" MB");
    // A spin box shows this text in place of its minimum, so 0 reads as "all". Raising the minimum
    // above 0 would move the text to another value.
    memoryEdit->setSpecialValueText("all");
    memoryEdit->setToolTip(
        "The window holds about this much of a capture in memory and keeps the rest in a file "
        "of the state folder, however long it captures; all holds every record in memory");
    memoryLabel->setBuddy(memoryEdit);
    filesGrid->addWidget(memoryLabel, 1, 2);
    filesGrid->addWidget(memoryEdit, 1, 3);
    filesGrid->addWidget(new QLabel("Folder"), 2, 0);
    folderEdit = new QLineEdit;
    filesGrid->addWidget(folderEdit, 2, 1, 1, 4);
    folderButton = new QPushButton("Browse...");
    filesGrid->addWidget(folderButton, 2, 5);
    filesGrid->setColumnStretch(4, 1);
    auto* note = new QLabel(
        "Files are named after the time the capture starts: capture-YYYYMMDD-HHMMSS-00001.kov, "
        "-00002.kov... Each is saved once complete, the last when the capture ends; only the "
        "capture's own older files are removed. Without a new file every MB or minutes, a "
        "capture is kept in the state folder until you save it.");
    note->setWordWrap(true);
    filesGrid->addWidget(note, 3, 0, 1, 6);
    // The group boxes go in the two rows after the channels and span columns 0 to 4, the
    // right-hand part included.
    grid->addWidget(files, kRows, 0, 1, 5);
    auto* triggers = new QGroupBox("Triggers of a live capture");
    auto* triggersGrid = new QGridLayout(triggers);
    auto* whenLabel = new QLabel("&When");
    triggersEdit = new QLineEdit;
    triggersEdit->setPlaceholderText("error=parity; silence>5s; status=no-response unit=17");
    triggersEdit->setToolTip(
        "Conditions separated by ;, each marks the row it fires on: text=\"ERR\", hex=\"01 83\", "
        "error=parity (framing, overrun, break, any), port-lost, silence>5s, and on frames cut as "
        "the frames view cuts them status=crc (exception, no-response, unexpected, gap, any) or "
        "response>200ms; with port=N, unit=N, function=N");
    whenLabel->setBuddy(triggersEdit);
    triggersGrid->addWidget(whenLabel, 0, 0);
    triggersGrid->addWidget(triggersEdit, 0, 1, 1, 4);
    notifyBox = new QCheckBox("Desktop &notification");
    triggersGrid->addWidget(notifyBox, 1, 0, 1, 2);
    auto* runLabel = new QLabel("R&un");
    runEdit = new QLineEdit;
    runEdit->setPlaceholderText("a program and its arguments (no shell)");
    runEdit->setToolTip(
        "Run for each trigger, with KORVANE_TRIGGER, KORVANE_RECORD, KORVANE_TIME, KORVANE_PORT "
        "and KORVANE_DESCRIPTION in its environment");
    runLabel->setBuddy(runEdit);
    triggersGrid->addWidget(runLabel, 2, 0);
    triggersGrid->addWidget(runEdit, 2, 1, 1, 4);
    auto* stopLabel = new QLabel("Stop the capture");
    stopAfterEdit = new QSpinBox;
    stopAfterEdit->setRange(0, 1'000'000);
    stopAfterEdit->setSuffix(" s after the first trigger");
    // Shown for the minimum, 0, which the configuration keeps as 0 seconds.
    stopAfterEdit->setSpecialValueText("never");
    stopLabel->setBuddy(stopAfterEdit);
    triggersGrid->addWidget(stopLabel, 1, 2);
    triggersGrid->addWidget(stopAfterEdit, 1, 3);
    triggersGrid->setColumnStretch(4, 1);
    grid->addWidget(triggers, kRows + 1, 0, 1, 5);
    grid->setRowStretch(kRows + 2, 1);
    // Gives the widgets made without a parent their owner, and makes the grid the layout() that
    // FitDeviceFields measures.
    setLayout(grid);
    setTabOrder(buttons, channels[0].enable);
    for (QCheckBox* box : {rotateSizeBox, rotateTimeBox, keepBox}) {
        // `toggled` also comes from setChecked, but only when the state changes. A box that stays
        // unchecked while loading sends nothing, so LoadControls still calls EnableRotation.
        connect(box, &QCheckBox::toggled, this, &CSettingDlg::EnableRotation);
    }
    connect(folderButton, &QPushButton::clicked, this, &CSettingDlg::ChooseFolder);
    for (std::size_t c = 0; c < 2; ++c) {
        connect(channels[c].device, &QComboBox::editTextChanged, this,
                &CSettingDlg::FitDeviceFields);
        // The Device field follows the COM number: the new number's mapped or default device.
        connect(channels[c].port, &QComboBox::currentIndexChanged, this, [this, c](int index) {
            // Clearing the COM list, or a number that is not in it, gives index -1, which must not
            // replace the device. `deviceOfPort` is optional: when it is not set, the Device field
            // stays as it is.
            if (index >= 0 && deviceOfPort) {
                ShowDevice(c, deviceOfPort(channels[c].port->itemData(index).toInt()));
            }
        });
    }
}

// Can be called again after the value members change: each list is cleared before it is filled.
// What the user has entered since the last call is replaced.
void CSettingDlg::LoadControls() {
    synchroniseSpeedBox->setChecked(config.synchroniseSpeed);
    resumeBox->setChecked(config.resumeLostPorts);
    binaryBlocEdit->setText(QString::number(config.binaryBlocLength));
    asciiBlocEdit->setText(QString::number(config.asciiBlocLength));
    const RotationSettings& rotation = config.rotation;
    ShowRotation(rotateSizeBox, rotateSizeEdit, rotation.megabytes, kDefaultRotateMegabytes);
    ShowRotation(rotateTimeBox, rotateTimeEdit, rotation.minutes, kDefaultRotateMinutes);
    ShowRotation(keepBox, keepEdit, rotation.keep, kDefaultKeep);
    folderEdit->setText(QString::fromStdString(rotation.folder));
    memoryEdit->setValue(static_cast<int>(config.memoryMegabytes));
    triggersEdit->setText(QString::fromStdString(config.triggers.conditions));
    notifyBox->setChecked(config.triggers.notify);
    runEdit->setText(QString::fromStdString(config.triggers.command));
    stopAfterEdit->setValue(static_cast<int>(config.triggers.stopAfterSeconds));
    folderEdit->setPlaceholderText(defaultFolder);
    folderEdit->setToolTip(defaultFolder.isEmpty() ? QString()
                                                   : QString("Left empty: %1").arg(defaultFolder));
    EnableRotation();
    // The list is asked for at each load, so an adapter plugged in between two loads appears.
    // `listDevices` must hold a function, since it is called without a check.
    std::vector<SerialDeviceEntry> devices = listDevices();
    if (!offerDemoDevices) {
        // Only this local copy loses the demo entries. A demo path already in the configuration
        // would still show, as plain text.
        std::erase_if(devices, [](const SerialDeviceEntry& device) {
            return device.path == DemoLink::kTerminalDevice ||
                   device.path == DemoLink::kInstrumentDevice;
        });
    }
    for (std::size_t c = 0; c < 2; ++c) {
        Channel& ch = channels[c];
        const ChannelConfig& settings = config.channels[c];
        ch.enable->setChecked(settings.enabled);
        ch.detection->setChecked(settings.protocolDetection);
        ch.summary->setText(QString::fromStdString(summary[c]));
        ch.dsrAware->setChecked(settings.dsrAware);
        ch.ctsAware->setChecked(settings.ctsAware);
        // The COM list must be filled before the Device field gets its value: filling it changes
        // its selection, from the first item to the stored number, and each change makes the
        // connected handler show that number's device.
        ch.port->clear();
        for (int n = 1; n <= 9; ++n) {
            ch.port->addItem(QString::asprintf("COM%d:", n), n);
        }
        // A number outside 1 to 9 selects nothing. With 12 stored, findData gives -1, the field is
        // blank, and accept keeps 12 unless another port is chosen.
        ch.port->setCurrentIndex(ch.port->findData(settings.portNumber));
        Fill(ch.stopBits, kStopBits, settings.line.stopBits);
        Fill(ch.parity, kParities, settings.line.parity);
        ch.baudRate->clear();
        for (const std::uint32_t speed : kBaudRates) {
            ch.baudRate->addItem(QString::number(speed), speed);
        }
        for (const std::uint32_t speed : kFastBaudRates) {
            ch.baudRate->addItem(QString::number(speed), speed);
        }
        ch.baudRate->setCurrentIndex(ch.baudRate->findData(settings.line.baudRate));
        // A speed in neither list is put in as text, since selecting index -1 has emptied the
        // field.
        if (ch.baudRate->currentIndex() < 0) {
            ch.baudRate->setEditText(QString::number(settings.line.baudRate));
        }
        Fill(ch.byteSize, kByteSizeItems, settings.line.byteSize);
        ch.device->clear();
        for (const SerialDeviceEntry& device : devices) {
            // The user sees the description, while the path travels as the item's data; ShowDevice
            // searches by that path and accept reads it back.
            ch.device->addItem(QString::fromStdString(device.description),
                               QString::fromStdString(device.path));
            ch.device->setItemData(ch.device->count() - 1,
                                   QString::fromStdString(device.description), Qt::ToolTipRole);
        }
        // Measures the items, so it has to follow the loop that adds them.
        WidenDeviceList(ch.device);
        // Last for the channel: the configured device replaces the one the COM handler may have
        // put there, which can differ from it.
        ShowDevice(c, settings.device);
    }
    OnSynchroniseSpeed();
    loaded_ = true;
}

// Loads the controls once at most. After an earlier LoadControls, what was set in the controls
// since then is kept, and a `config` changed after that call shows only if LoadControls is called
// again.
int CSettingDlg::exec() {
    if (!loaded_) {
        LoadControls();
    }
    return QDialog::exec();
}

void CSettingDlg::ShowDevice(std::size_t channel, const std::string& path) {
    QComboBox* field = channels[channel].device;
    const int known = field->findData(QString::fromStdString(path));
    if (known >= 0) {
        field->setCurrentIndex(known);
    } else {
        // setEditText does not move the current index, so the old selection is dropped first;
        // otherwise the field would show one device while its index still named another.
        field->setCurrentIndex(-1);
        field->setEditText(QString::fromStdString(path));
    }
    // Needed although editTextChanged also leads there: when the text does not change, no signal
    // comes.
    FitDeviceFields();
    // The start of a long name or path is what tells devices apart.
    field->lineEdit()->setCursorPosition(0);
}

// Works in two passes. The first measures the width each text wants and releases both minimum
// widths, the second shares out the room that is left. Releasing one field only would count the
// other's old widening as part of the dialog's least width.
void CSettingDlg::FitDeviceFields() {
    std::array<int, 2> wanted{};
    for (std::size_t c = 0; c < 2; ++c) {
        QComboBox* field = channels[c].device;
        field->setToolTip(field->currentText());
        QStyleOptionComboBox option;
        option.initFrom(field);
        option.editable = true;
        const QFontMetrics metrics = field->fontMetrics();
        // The text, the cursor after it and the line edit's own margins.
        const QSize text(
            metrics.horizontalAdvance(field->currentText()) + 2 * metrics.averageCharWidth(),
            metrics.height());
        wanted[c] =
            field->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, field).width();
        // Without this, the minimum set by the previous call would enter the layout's size hint,
        // and the field could not shrink back after a shorter text.
        field->setMinimumWidth(0);
    }
    // The room the screen leaves beside the dialog at its least, shared by the two fields.
    layout()->invalidate();
    const QScreen* screen = this->screen();
    // On a screen 1920 wide with a layout that needs 900, 1920 - 900 - 16 leaves 1004, so each
    // field may grow by 502. Without a screen nothing is spare and the fields keep their least
    // width.
    const int spare = screen != nullptr ? screen->availableGeometry().width() -
                                              layout()->sizeHint().width() - 2 * kWindowFrame
                                        : 0;
    for (std::size_t c = 0; c < 2; ++c) {
        QComboBox* field = channels[c].device;
        const int least = field->sizeHint().width();
        // With a least width of 200 and 502 to grow, a text that wants 450 gets 450 and one that
        // wants 900 gets 702. max(0, ...) matters when the dialog is already wider than the
        // screen: std::clamp needs its upper limit not to lie below the lower one.
        field->setMinimumWidth(std::clamp(wanted[c], least, least + std::max(0, spare / 2)));
    }
}

// Sets the width of the opened list only; the closed field is the business of FitDeviceFields.
void CSettingDlg::WidenDeviceList(QComboBox* field) {
    QAbstractItemView* list = field->view();
    const QFontMetrics metrics = list->fontMetrics();
    int widest = 0;
    for (int i = 0; i < field->count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(field->itemText(i)));
    }
    // The item's own margins, the frame and a scroll bar beside the text.
    const int extra = 4 * metrics.averageCharWidth() +
                      list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                      2 * list->frameWidth();
    const QScreen* screen = field->screen();
    const int room = screen != nullptr ? screen->availableGeometry().width() : widest + extra;
    // A text of 700 with 60 beside it asks for 760, but gets 640 on a screen 640 wide. Without a
    // known screen there is no limit.
    list->setMinimumWidth(std::min(widest + extra, room));
}

// Hides channel 2's speed, size, parity and stop bits while both channels share a speed. The
// hidden controls keep their values and show them again when the box is unchecked; port, device
// and the other boxes of channel 2 stay visible.
void CSettingDlg::OnSynchroniseSpeed() {
    const bool hide = synchroniseSpeedBox->isChecked();
    const Channel& second = channels[1];
    for (QComboBox* list : {second.baudRate, second.byteSize, second.parity, second.stopBits}) {
        list->setHidden(hide);
    }
}

void CSettingDlg::EnableRotation() {
    rotateSizeEdit->setEnabled(rotateSizeBox->isChecked());
    rotateTimeEdit->setEnabled(rotateTimeBox->isChecked());
    keepEdit->setEnabled(keepBox->isChecked());
    // Either limit, size or time, is enough to make files rotate; without one, keeping the last
    // files and choosing a folder have no effect to set.
    const bool rotates = rotateSizeBox->isChecked() || rotateTimeBox->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{keepBox, folderEdit, folderButton}) {
        widget->setEnabled(rotates);
    }
    // Decides over the state set above: the number needs both a rotating file and its own box
    // checked. A Keep box that is checked but disabled stays checked, so accept still stores its
    // number.
    keepEdit->setEnabled(rotates && keepBox->isChecked());
}

void CSettingDlg::ChooseFolder() {
    const QString start =
        folderEdit->text().trimmed().isEmpty() ? defaultFolder : folderEdit->text().trimmed();
    const QString chosen =
        QFileDialog::getExistingDirectory(this, "Folder of the capture's files", start);
    // An empty result means the user cancelled, and the folder already in the field stays.
    if (!chosen.isEmpty()) {
        folderEdit->setText(QDir::toNativeSeparators(chosen));
    }
}

void CSettingDlg::ShowMessage(const QString& text) {
    // Recorded before the message box opens, because that call returns only once the user has
    // closed it. accept sets the focus after this method, so the field to correct has it when the
    // user is back in the dialog.
    lastMessage = text;
    if (interactive) {
        QMessageBox::warning(this, windowTitle(), text);
    }
}

// Each failed check shows one message and returns without calling QDialog::accept, which keeps the
// dialog open. New checks belong before the first assignment to `config`, or a refused OK would
// leave it half changed.
void CSettingDlg::accept() {
    // The bloc lengths must be whole numbers; the dialog stays open otherwise.
    bool binaryOk = false;
    bool asciiOk = false;
    const int binary = binaryBlocEdit->text().trimmed().toInt(&binaryOk);
    // toInt clears its flag for empty text, for "12.5" and for a number too large for an int.
    const int ascii = asciiBlocEdit->text().trimmed().toInt(&asciiOk);
    if (!binaryOk || !asciiOk) {
        ShowMessage("Please enter an integer.");
        (binaryOk ? asciiBlocEdit : binaryBlocEdit)->setFocus();
        return;
    }
    // Start from the stored numbers, so that a COM list without a selection still takes part in
    // the comparison below. That comparison does not look at the Enable boxes: two equal numbers
    // are refused even when a channel is off.
    std::array<std::int32_t, 2> ports{config.channels[0].portNumber, config.channels[1].portNumber};
    for (std::size_t c = 0; c < 2; ++c) {
        Take(channels[c].port, ports[c]);
    }
    if (ports[0] == ports[1]) {
        ShowMessage(kSamePortsMessage);
        return;
    }
    // The speeds as typed or chosen, and the line settings a port takes: checked now, not at the
    // next Open Ports.
    std::array<std::uint32_t, 2> speeds{config.channels[0].line.baudRate,
                                        config.channels[1].line.baudRate};
    for (std::size_t c = 0; c < 2; ++c) {
        const Channel& ch = channels[c];
        // Channel 2's hidden fields must not stop the OK with a message about something the user
        // cannot see. Its entry in `speeds` remains the stored one.
        if (c == 1 && synchroniseSpeedBox->isChecked()) {
            continue;  // channel 2 takes channel 1's settings
        }
        bool speedOk = false;
        // Reads the text and not the item's data, since a typed speed need not belong to an item.
        const unsigned typed = ch.baudRate->currentText().trimmed().toUInt(&speedOk);
        if (!speedOk || typed == 0 || typed > 4'000'000) {
            ShowMessage("Please enter a speed from 1 to 4000000 bits per second.");
            ch.baudRate->setFocus();
            return;
        }
        speeds[c] = typed;
        // A copy, so that the combination of speed, size, parity and stop bits can be tested as a
        // whole before any of it reaches `config`.
        LineSettings line = config.channels[c].line;
        line.baudRate = typed;
        Take(ch.byteSize, line.byteSize);
        Take(ch.parity, line.parity);
        Take(ch.stopBits, line.stopBits);
        if (!IsAcceptedLine(line)) {
            ShowMessage(QString("Channel %1: a port does not take %2 (%3).")
                            .arg(c + 1)
                            .arg(QString::fromStdString(FormatSettings(line)), kStopBitsRule));
            ch.stopBits->setFocus();
            return;
        }
    }
    const QString folder = folderEdit->text().trimmed();
    // An empty folder is allowed and stands for the default one; a relative path such as
    // "captures" is refused.
    if (!folder.isEmpty() && !QDir::isAbsolutePath(folder)) {
        ShowMessage("Please enter the whole path of the folder, from /.");
        folderEdit->setFocus();
        return;
    }
    TriggerSettings triggers;
    triggers.conditions = triggersEdit->text().trimmed().toStdString();
    triggers.notify = notifyBox->isChecked();
    triggers.command = runEdit->text().trimmed().toStdString();
    triggers.stopAfterSeconds = static_cast<std::uint32_t>(stopAfterEdit->value());
    std::string problem;
    // Both trigger checks get the same local settings and put the reason for a refusal in
    // `problem`, which becomes part of the message.
    if (!WindowTriggers::Conditions(triggers, problem)) {
        ShowMessage(QString("Triggers: %1.").arg(QString::fromStdString(problem)));
        triggersEdit->setFocus();
        return;
    }
    if (!WindowTriggers::Command(triggers, problem)) {
        ShowMessage(QString("Run: %1.").arg(QString::fromStdString(problem)));
        runEdit->setFocus();
        return;
    }
    // No check follows from here on, so the members are all written together.
    config.triggers = triggers;
    config.rotation.megabytes = Rotation(rotateSizeBox, rotateSizeEdit);
    config.rotation.minutes = Rotation(rotateTimeBox, rotateTimeEdit);
    config.rotation.keep = Rotation(keepBox, keepEdit);
    config.rotation.folder = folder.toStdString();
    config.memoryMegabytes = static_cast<std::uint32_t>(memoryEdit->value());
    config.synchroniseSpeed = synchroniseSpeedBox->isChecked();
    config.resumeLostPorts = resumeBox->isChecked();
    config.binaryBlocLength = binary;
    config.asciiBlocLength = ascii;
    for (std::size_t c = 0; c < 2; ++c) {
        const Channel& ch = channels[c];
        ChannelConfig& settings = config.channels[c];
        settings.portNumber = ports[c];
        settings.enabled = ch.enable->isChecked();
        settings.protocolDetection = ch.detection->isChecked();
        settings.dsrAware = ch.dsrAware->isChecked();
        settings.ctsAware = ch.ctsAware->isChecked();
        Take(ch.stopBits, settings.line.stopBits);
        Take(ch.parity, settings.line.parity);
        Take(ch.byteSize, settings.line.byteSize);
        settings.line.baudRate = speeds[c];
        const int index = ch.device->currentIndex();
        const QString typed = ch.device->currentText();
        // The current index survives typing over a chosen entry, so it counts only while the text
        // is still that entry's. An untouched "USB adapter" with the data /dev/ttyUSB0 gives that
        // path; once the text is changed to /dev/ttyS1, the typed path is taken.
        const QString listed = index >= 0 && ch.device->itemText(index) == typed
                                   ? ch.device->itemData(index).toString()
                                   : QString();
        settings.device = (listed.isEmpty() ? typed : listed).trimmed().toStdString();
    }
    // Closes the dialog and makes exec return Accepted, with `config` already complete for the
    // caller.
    QDialog::accept();
}

}  // namespace korvane

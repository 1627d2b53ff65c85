/*
 * Shows a set of frame options as a form and takes the edited values back on OK. The caller fills
 * `options`, calls LoadControls and runs the dialog; accept judges the custom description first
 * and writes the other controls into `options` only when the dialog may close. Most combo boxes
 * carry their value as item data, so label and stored value are independent; the gap's unit goes
 * by its position in the list.
 */
#include "CFramesDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace korvane {

namespace {

// The order here is the order in the list. The enum value travels as item data, so an entry can
// move without changing what is stored.
const std::pair<FrameOptions::Protocol, const char*> kProtocols[] = {
    {FrameOptions::Protocol::ModbusRtu, "Modbus RTU"},
    {FrameOptions::Protocol::ModbusAscii, "Modbus ASCII"},
    {FrameOptions::Protocol::Dnp3, "DNP3"},
    {FrameOptions::Protocol::Iec101, "IEC 60870-5-101"},
    {FrameOptions::Protocol::Iec103, "IEC 60870-5-103"},
    {FrameOptions::Protocol::Mstp, "BACnet MS/TP"},
    {FrameOptions::Protocol::Nmea, "NMEA 0183"},
    {FrameOptions::Protocol::Lines, "Text lines"},
    {FrameOptions::Protocol::Silence, "Silence only"},
    {FrameOptions::Protocol::Custom, "Custom"},
};

}  // namespace

CFramesDlg::CFramesDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Frames Settings");
    protocol = new QComboBox;
    for (const auto& [value, name] : kProtocols) {
        protocol->addItem(name, static_cast<int>(value));
    }
    master = new QComboBox;
    // The item data counts channels from 0, as `options.masterChannel` does, while the labels
    // count from 1.
    master->addItem("Channel 1 (the lower COM number)", 0);
    master->addItem("Channel 2 (the higher COM number)", 1);
    gap = new QLineEdit;
    gap->setPlaceholderText("the protocol's own");
    gapUnit = new QComboBox;
    // These two items have no data: LoadControls and accept rely on index 0 being ms and index 1
    // character times.
    gapUnit->addItem("ms");
    gapUnit->addItem("character times");
    auto* gapRow = new QHBoxLayout;
    gapRow->addWidget(gap, 1);
    gapRow->addWidget(gapUnit);
    linkAddress = new QComboBox;
    linkAddress->addItem("1 byte", 1);
    linkAddress->addItem("2 bytes", 2);
    timeout = new QSpinBox;
    // From 1 ms to 10 minutes; `options` holds the same time in microseconds.
    timeout->setRange(1, 600'000);
    timeout->setSuffix(" ms");
    description = new QPlainTextEdit;
    description->setPlaceholderText(
        "start 68\nlength offset=1 size=1 counts=payload\ncheck sum-8 from=1\nend 16\n"
        "(start, stuffing, length, end, check, silence: see kovtool's documentation)");
    // Tab moves on to the next control instead of being typed into the description.
    description->setTabChangesFocus(true);
    problem = new QLabel;
    problem->setWordWrap(true);
    problem->setStyleSheet("color: darkred");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFramesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow("&Protocol:", protocol);
    form->addRow("&Master on:", master);
    // A row of a layout has no buddy of its own: the label takes the gap field, so that Alt+G
    // goes there and the label shows no "&".
    auto* gapLabel = new QLabel("&Gap that ends a frame:");
    gapLabel->setBuddy(gap);
    form->addRow(gapLabel, gapRow);
    form->addRow("IEC 101 &link address:", linkAddress);
    form->addRow("&Timeout of a request:", timeout);
    auto* descriptionLabel = new QLabel("Custom &framing:");
    descriptionLabel->setBuddy(description);
    form->addRow(descriptionLabel, description);
    form->addRow(problem);
    form->addRow(buttons);
}

void CFramesDlg::LoadControls() {
    protocol->setCurrentIndex(protocol->findData(static_cast<int>(options.protocol)));
    master->setCurrentIndex(options.masterChannel == 1 ? 1 : 0);
    // One gap at most is shown, microseconds first: 3500 appears as 3.5 with the unit ms. With
    // neither set, the empty field lets the placeholder show.
    if (options.gapMicroseconds) {
        gap->setText(QString::number(static_cast<double>(*options.gapMicroseconds) / 1000.0));
        gapUnit->setCurrentIndex(0);
    } else if (options.gapCharacters) {
        gap->setText(QString::number(*options.gapCharacters));
        gapUnit->setCurrentIndex(1);
    } else {
        gap->clear();
    }
    linkAddress->setCurrentIndex(options.linkAddressSize == 2 ? 1 : 0);
    timeout->setValue(static_cast<int>(options.timeoutMicroseconds / 1000));
    description->setPlainText(QString::fromStdString(options.customText));
    problem->clear();
}

// The description is tested whichever protocol is chosen, but a wrong one stops the dialog only
// for the custom protocol. That early return comes before the other fields are written, so they
// keep their former values.
void CFramesDlg::accept() {
    const auto chosen = static_cast<FrameOptions::Protocol>(protocol->currentData().toInt());
    const std::string text = description->toPlainText().toStdString();
    std::string wrong;
    // The description is kept whenever it is sound; the custom protocol needs one.
    if (!options.DescribeCustom(text, wrong) && chosen == FrameOptions::Protocol::Custom) {
        problem->setText(QString::fromStdString("Custom framing: " + wrong));
        description->setFocus();
        return;
    }
    problem->clear();
    options.protocol = static_cast<FrameOptions::Protocol>(protocol->currentData().toInt());
    options.masterChannel = master->currentData().toInt();
    // Both gaps are cleared first, so at most one is set afterwards. If the field gives no usable
    // number both stay empty, which stands for the protocol's own gap.
    options.gapMicroseconds.reset();
    options.gapCharacters.reset();
    bool ok = false;
    const double value = gap->text().trimmed().toDouble(&ok);
    // An empty field or other text fails the conversion. The upper limit keeps the product with
    // 1000 well inside 64 bits; 1.75 ms becomes 1750.
    if (ok && value > 0 && value < 1e9) {
        if (gapUnit->currentIndex() == 0) {
            options.gapMicroseconds = static_cast<std::int64_t>(value * 1000.0);
        } else {
            options.gapCharacters = value;
        }
    }
    options.linkAddressSize = linkAddress->currentData().toInt();
    options.timeoutMicroseconds = static_cast<std::int64_t>(timeout->value()) * 1000;
    QDialog::accept();
}

}  // namespace korvane

/*
 * Drives the settings dialog the way a user would and checks what it stores, refuses and shows.
 * The usual path is to fill config and the hooks, call LoadControls to carry them into the
 * widgets, change some widgets, then call accept or reject. The outcome is read from result(),
 * lastMessage and config, so whatever a test sets in config has to be there before LoadControls
 * runs. A fixture supplies a valid two-channel setup, and a few tests build a dialog of their own
 * where they need a fresh one. The last tests show the dialog, because widget positions and widths
 * mean something only once it is laid out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include "CSettingDlg.h"

namespace korvane {
namespace {

// Google Test builds a new fixture for each test, so edits to the dialog or its config never reach
// the next test.
class SettingDlg : public testing::Test {
  protected:
    // The start values have to pass accept() unchanged, so that a refusal comes from the test's
    // own edit: the ports differ, and 8 data bits go with one stop bit.
    SettingDlg() {
        dialog.interactive = false;
        dialog.config.channels[0].enabled = true;
        dialog.config.channels[1].enabled = false;
        dialog.config.channels[0].portNumber = 1;
        dialog.config.channels[1].portNumber = 2;
        dialog.config.channels[0].line.baudRate = 9600;
        dialog.config.channels[1].line.baudRate = 9600;
        dialog.config.channels[0].line.byteSize = 8;
        dialog.config.channels[1].line.byteSize = 8;
        // Parity and stop bits are positions in the dialog's lists, not counts: parity 1 is
        // ODDPARITY and stop bits 0 is ONE STOP BIT. Byte size is the real number of bits, so 8 is
        // the third item of its list.
        dialog.config.channels[0].line.parity = 1;
        dialog.config.channels[1].line.parity = 1;
        dialog.config.channels[0].line.stopBits = 0;
        dialog.config.channels[1].line.stopBits = 0;
        dialog.config.binaryBlocLength = 16;
        dialog.config.asciiBlocLength = 48;
        // The summary is plain text given by the caller; the first test expects it word for word
        // in channel 1's label.
        dialog.summary = {"9600 8-O-0", ""};
    }
    // Reads the items in list order, so a comparison with the result checks order and count as
    // well as wording.
    static QStringList Items(const QComboBox* list) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            items << list->itemText(i);
        }
        return items;
    }
    CSettingDlg dialog;
};

TEST_F(SettingDlg, ListsHoldTheirItemsInOrderAndSelectTheMembers) {
    dialog.LoadControls();
    const auto& first = dialog.channels[0];
    EXPECT_EQ(dialog.windowTitle(), "Korvane Configuration Box");
    EXPECT_EQ(Items(first.baudRate),
              QStringList({"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                           "38400", "56000", "57600", "115200", "230400", "460800", "921600"}));
    // Counted from 0, 9600 is item 6: 110, 300, 600, 1200, 2400, 4800, 9600.
    EXPECT_EQ(first.baudRate->currentIndex(), 6);
    EXPECT_EQ(Items(first.parity),
              QStringList({"NOPARITY", "ODDPARITY", "EVENPARITY", "MARKPARITY", "SPACEPARITY"}));
    EXPECT_EQ(Items(first.stopBits),
              QStringList({"ONE STOP BIT", "1.5 STOP BITS", "TWO STOP BITS"}));
    EXPECT_EQ(Items(first.byteSize), QStringList({"6 bits/Bytes", "7 bits/Bytes", "8 bits/Bytes"}));
    EXPECT_EQ(Items(first.port), QStringList({"COM1:", "COM2:", "COM3:", "COM4:", "COM5:", "COM6:",
                                              "COM7:", "COM8:", "COM9:"}));
    EXPECT_EQ(first.summary->text(), "9600 8-O-0");
    EXPECT_TRUE(first.enable->isChecked());
    EXPECT_FALSE(dialog.channels[1].enable->isChecked());
    EXPECT_EQ(dialog.binaryBlocEdit->text(), "16");
}

TEST_F(SettingDlg, ValuesTheListsDoNotOfferAreKept) {
    dialog.config.channels[0].line.baudRate = 12345;  // from a capture file
    dialog.config.channels[0].portNumber = 3;
    // The list ends at COM9:, so port 12 has no item to select.
    dialog.config.channels[1].portNumber = 12;
    dialog.LoadControls();
    // Qt gives -1 for a combo box with no current item. Accepting must not turn that into a value:
    // an index of -1 read as a port number by adding 1 would store 0 in place of 12.
    EXPECT_EQ(dialog.channels[0].baudRate->currentIndex(), -1);
    EXPECT_EQ(dialog.channels[0].port->currentText(), "COM3:");
    EXPECT_EQ(dialog.channels[1].port->currentIndex(), -1);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.config.channels[0].line.baudRate, 12345u);
    EXPECT_EQ(dialog.config.channels[1].portNumber, 12);
}

// Any speed may be typed in; line settings no port takes are reported when OK is pressed and
// the dialog stays open.
TEST_F(SettingDlg, TypedSpeedsAreTakenAndImpossibleLineSettingsRefusedAtOnce) {
    dialog.LoadControls();
    // setEditText changes the text but leaves the current index on 9600, so the speed has to come
    // from the text; reading the index would store 9600 instead of 250000.
    dialog.channels[0].baudRate->setEditText("250000");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.config.channels[0].line.baudRate, 250000u);

    // The first dialog's result is already Accepted, which would hide a refusal. A new QDialog
    // starts at Rejected, so here the result changes only when accept() goes through.
    CSettingDlg second;
    second.interactive = false;
    second.config.channels[0].portNumber = 1;
    second.config.channels[1].portNumber = 2;
    second.config.channels[0].line.baudRate = 9600;
    second.config.channels[1].line.baudRate = 9600;
    second.config.channels[0].line.byteSize = 8;
    second.config.channels[1].line.byteSize = 8;
    second.config.channels[0].line.parity = 1;
    second.config.channels[1].line.parity = 1;
    second.LoadControls();
    second.channels[0].stopBits->setCurrentIndex(1);  // 1.5 stop bits with 8 data bits
    second.accept();
    EXPECT_NE(second.result(), QDialog::Accepted);
    // Channels are counted from 1 in the message, so channels[0] is Channel 1. The last figure of
    // 8-O-1 is the list position, 1 for 1.5 stop bits, not one stop bit.
    EXPECT_EQ(second.lastMessage,
              "Channel 1: a port does not take 9600 8-O-1 (1.5 stop bits go with 5 data bits "
              "only, 2 stop bits with 6 to 8).");
    // Two stop bits are allowed with 8 data bits, which leaves the empty speed as the only thing
    // to refuse.
    second.channels[0].stopBits->setCurrentIndex(2);
    second.channels[0].baudRate->setEditText("");
    second.accept();
    EXPECT_NE(second.result(), QDialog::Accepted);
    EXPECT_EQ(second.lastMessage, "Please enter a speed from 1 to 4000000 bits per second.");
    // The same dialog goes on after two refusals, so a refused accept() must leave the controls
    // usable and the user's other choices in place, here the two stop bits.
    second.channels[0].baudRate->setEditText("921600");
    second.accept();
    EXPECT_EQ(second.result(), QDialog::Accepted);
    EXPECT_EQ(second.config.channels[0].line.baudRate, 921600u);
    EXPECT_EQ(second.config.channels[0].line.stopBits, 2);
}

// Channel 2 is disabled by the fixture, yet its port still counts in the comparison.
TEST_F(SettingDlg, SamePortTwiceKeepsTheDialogOpenEvenForADisabledChannel) {
    dialog.config.channels[0].portNumber = 1;
    dialog.config.channels[1].portNumber = 1;
    dialog.LoadControls();
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.lastMessage, " Please check 2 differents COM Ports ");
    // Ports start at 1 and items at 0, so item 4 is stored as port 5.
    dialog.channels[1].port->setCurrentIndex(4);  // COM5:
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.config.channels[1].portNumber, 5);
}

TEST_F(SettingDlg, SynchroniseSpeedHidesChannelTwosLineSettings) {
    dialog.config.synchroniseSpeed = true;
    dialog.LoadControls();
    const auto& second = dialog.channels[1];
    // This test never shows the dialog, so isVisible() would be false for every control;
    // isHidden() tells which ones were hidden on their own account.
    for (const QComboBox* list :
         {second.baudRate, second.parity, second.stopBits, second.byteSize}) {
        EXPECT_TRUE(list->isHidden());
    }
    EXPECT_FALSE(second.port->isHidden());
    EXPECT_FALSE(second.summary->isHidden());
    // The box starts checked from config, so the first click unchecks it and brings the lists
    // back, and the second hides them again.
    dialog.synchroniseSpeedBox->click();
    for (const QComboBox* list :
         {second.baudRate, second.parity, second.stopBits, second.byteSize}) {
        EXPECT_FALSE(list->isHidden());
    }
    dialog.synchroniseSpeedBox->click();
    EXPECT_TRUE(second.baudRate->isHidden());
}

TEST_F(SettingDlg, BlocLengthsMustBeWholeNumbers) {
    dialog.LoadControls();
    dialog.binaryBlocEdit->setText("sixteen");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.lastMessage, "Please enter an integer.");
    // A refused accept() leaves the stored length alone; the text that could not be read does not
    // become 0.
    EXPECT_EQ(dialog.config.binaryBlocLength, 16);
    // Only the form of the number is checked, not its sign, so -3 is taken and stored as it is.
    dialog.binaryBlocEdit->setText("-3");
    dialog.channels[0].parity->setCurrentIndex(2);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.config.binaryBlocLength, -3);
    EXPECT_EQ(dialog.config.channels[0].line.parity, 2);
}

// Edits live in the widgets until accept() copies them, so rejecting needs no undo. A control that
// wrote straight to config would fail here.
TEST_F(SettingDlg, CancelLeavesEveryMemberAsTheCallerSetIt) {
    dialog.LoadControls();
    dialog.channels[0].baudRate->setCurrentIndex(0);
    dialog.channels[0].enable->setChecked(false);
    dialog.asciiBlocEdit->setText("7");
    dialog.reject();
    EXPECT_EQ(dialog.config.channels[0].line.baudRate, 9600u);
    EXPECT_TRUE(dialog.config.channels[0].enabled);
    EXPECT_EQ(dialog.config.asciiBlocLength, 48);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// The Device field follows the COM number; a typed path survives Return; the demo link is offered
// only in a --demo run.
TEST_F(SettingDlg, DeviceFieldFollowsTheComNumberAndKeepsWhatIsTyped) {
    // Gives the test a predictable port-to-path mapping, whatever devices the machine has: port 3
    // becomes /dev/mapped3.
    dialog.deviceOfPort = [](int port) { return "/dev/mapped" + std::to_string(port); };
    dialog.config.channels[0].device = "/dev/mapped1";
    dialog.config.channels[1].device = "/dev/mapped2";
    dialog.LoadControls();
    auto& first = dialog.channels[0];
    for (int i = 0; i < first.device->count(); ++i) {
        EXPECT_FALSE(first.device->itemText(i).startsWith("Demo link")) << i;
    }
    first.port->setCurrentIndex(2);  // COM3:
    EXPECT_EQ(first.device->currentText(), "/dev/mapped3");

    first.device->setFocus();
    // With everything selected, the typed characters replace /dev/mapped3 instead of being added
    // to it.
    first.device->lineEdit()->selectAll();
    QTest::keyClicks(first.device->lineEdit(), "/dev/serial/by-id/usb-typed");
    // Return can make an editable combo box commit its text as an item, and can press a dialog's
    // default button; neither may alter the typed path.
    QTest::keyClick(first.device->lineEdit(), Qt::Key_Return);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.config.channels[0].portNumber, 3);
    // The port is stored as 3 while the device keeps the typed path: the number fills the field
    // when it changes, but does not override later typing.
    EXPECT_EQ(dialog.config.channels[0].device, "/dev/serial/by-id/usb-typed");

    CSettingDlg demo;
    demo.interactive = false;
    demo.offerDemoDevices = true;
    demo.config.channels[0].portNumber = 1;
    demo.config.channels[1].portNumber = 2;
    demo.LoadControls();
    bool offered = false;
    for (int i = 0; i < demo.channels[0].device->count(); ++i) {
        offered |= demo.channels[0].device->itemText(i).startsWith("Demo link");
    }
    EXPECT_TRUE(offered);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// The vertical middle of a widget in the dialog's coordinates.
int MiddleIn(const QWidget* dialog, const QWidget* widget) {
    // mapTo needs the dialog to be an ancestor of the widget. A widget 24 pixels high with its top
    // at 100 gives 112.
    return widget->mapTo(dialog, QPoint(0, widget->height() / 2)).y();
}

TEST_F(SettingDlg, EveryRowLabelSitsOnItsRowInBothChannelsWhetherSpeedsAreSynchronisedOrNot) {
    for (const bool synchronised : {false, true}) {
        SCOPED_TRACE(synchronised ? "synchronised" : "separate");
        CSettingDlg shown;
        shown.interactive = false;
        shown.config.channels[0].portNumber = 1;
        shown.config.channels[1].portNumber = 2;
        shown.config.synchroniseSpeed = synchronised;
        shown.LoadControls();
        shown.show();
        // Positions are settled only once the window is on the screen, so the measuring below must
        // wait for it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        const struct {
            const char* label;
            QWidget* first;
            QWidget* second;
        } rows[] = {
            {"COM Port", shown.channels[0].port, shown.channels[1].port},
            {"BaudRate", shown.channels[0].baudRate, shown.channels[1].baudRate},
            {"Parity", shown.channels[0].parity, shown.channels[1].parity},
            {"Stop Bit", shown.channels[0].stopBits, shown.channels[1].stopBits},
            {"Byte Size", shown.channels[0].byteSize, shown.channels[1].byteSize},
            {"Device", shown.channels[0].device, shown.channels[1].device},
        };
        const QList<QLabel*> labels = shown.findChildren<QLabel*>();
        for (const auto& row : rows) {
            SCOPED_TRACE(row.label);
            const auto label = std::find_if(labels.begin(), labels.end(), [&](const QLabel* l) {
                return l->text() == row.label;
            });
            // Stops here if no label has this exact text, since the end iterator must not be
            // dereferenced below.
            ASSERT_NE(label, labels.end());
            const QRect band((*label)->mapTo(&shown, QPoint(0, 0)), (*label)->size());
            // The tolerance absorbs rounding and differing heights: for a label at 100 and 24
            // high, QRect's centre is 111 where MiddleIn gives 112.
            EXPECT_LE(std::abs(MiddleIn(&shown, row.first) - band.center().y()), 3);
            // With synchronised speeds, channel 2's line settings are hidden and have no place in
            // the layout to compare.
            if (!row.second->isHidden()) {
                EXPECT_LE(std::abs(MiddleIn(&shown, row.second) - band.center().y()), 3);
                EXPECT_EQ(row.second->mapTo(&shown, QPoint(0, 0)).y(),
                          row.first->mapTo(&shown, QPoint(0, 0)).y());
            }
        }
    }
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// Two identical adapters differ only in their serial numbers: the open device list shows each
// description whole (vendor, product, serial and stable name), and each item has it as its
// tooltip.
TEST_F(SettingDlg, DeviceListShowsWholeDescriptionsOfIdenticalAdapters) {
    const std::vector<SerialDeviceEntry> adapters{
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0",
         "/dev/ttyUSB0 - FTDI FT232R USB UART (0403:6001, serial A10K1234) - "
         "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"},
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5678-if00-port0",
         "/dev/ttyUSB1 - FTDI FT232R USB UART (0403:6001, serial A10K5678) - "
         "usb-FTDI_FT232R_USB_UART_A10K5678-if00-port0"}};
    // The lambda refers to adapters and returns a copy, so the vector has to exist for as long as
    // the dialog may ask for the list.
    dialog.listDevices = [&] { return adapters; };
    dialog.LoadControls();
    dialog.show();
    QComboBox* field = dialog.channels[0].device;
    // Both loops below index items 0 and 1, and any further entry would mean that the field adds
    // devices of its own.
    ASSERT_EQ(field->count(), 2);
    field->showPopup();
    QApplication::processEvents();
    const QAbstractItemView* list = field->view();
    ASSERT_TRUE(list->isVisible());
    for (int i = 0; i < 2; ++i) {
        const QString description = QString::fromStdString(adapters[i].description);
        EXPECT_EQ(field->itemData(i, Qt::ToolTipRole).toString(), description);
        const QRect item = list->visualRect(field->model()->index(i, 0));
        // An item at least as wide as its text in the list's font has room for it without being
        // cut short.
        EXPECT_GE(item.width(), list->fontMetrics().horizontalAdvance(description)) << i;
        // QRect's right() is the last pixel inside, so one more is the limit: on a screen 1920
        // wide starting at 0, right() is 1919 and an item may end at 1920.
        EXPECT_LE(list->viewport()->mapToGlobal(QPoint(0, 0)).x() + item.width(),
                  list->screen()->availableGeometry().right() + 1)
            << i;
    }
    field->hidePopup();
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// A stable name of 80 characters in the Device field: the field takes the room the screen leaves
// beside the dialog (the dialog stays on the screen) and its tooltip is its whole text.
TEST_F(SettingDlg, DeviceFieldTakesTheRoomALongPathNeeds) {
    const QString path =
        "/dev/serial/by-id/"
        "usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_Board_A9XK3L2Q-if00-port0";
    // Offers a single device, so channel 1's long path is not in the list while channel 2's is;
    // the two tooltips below differ for that reason.
    dialog.listDevices = [] {
        return std::vector<SerialDeviceEntry>{{"/dev/ttyS0", "/dev/ttyS0 - built-in port"}};
    };
    dialog.config.channels[0].device = path.toStdString();
    dialog.config.channels[1].device = "/dev/ttyS0";
    dialog.LoadControls();
    dialog.show();
    QApplication::processEvents();
    QComboBox* field = dialog.channels[0].device;
    QComboBox* other = dialog.channels[1].device;
    const QRect screen = dialog.screen()->availableGeometry();
    EXPECT_EQ(field->currentText(), path);
    EXPECT_EQ(field->toolTip(), path);
    // A listed device shows its description as the tooltip, an unlisted one its own path.
    EXPECT_EQ(other->toolTip(), "/dev/ttyS0 - built-in port");
    EXPECT_GT(field->width(), other->width());  // grown into the room beside the dialog
    EXPECT_LE(dialog.width(), screen.width());
    // A path typed later is its tooltip.
    field->lineEdit()->selectAll();
    // The keys go through the line edit, so the tooltip has to follow the text as it changes,
    // without Return or a choice from the list.
    QTest::keyClicks(field->lineEdit(), "/dev/ttyUSB0");
    EXPECT_EQ(field->toolTip(), "/dev/ttyUSB0");
}

}  // namespace
}  // namespace korvane

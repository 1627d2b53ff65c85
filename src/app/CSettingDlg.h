#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Configuration.h"
#include "SerialDeviceList.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace korvane {

// "Korvane Configuration Box": the settings of both channels and the two bloc lengths. The caller
// sets the value members, runs the dialog, and after OK applies them; the dialog applies nothing.
// Beyond the COM number, each channel shows the device its number opens and lets the user choose
// another from the serial devices found on this machine (or type a path). Below, how a live
// capture is recorded in files of its own: a new file every so many MB or minutes, the folder,
// and how many completed files stay.
class CSettingDlg final : public QDialog {
    Q_OBJECT
  public:
    explicit CSettingDlg(QWidget* parent = nullptr);

    // The configuration to edit: OK leaves what the user chose in it.
    Configuration config;
    // Each channel's line settings as the port has them now, shown beside the channel.
    std::array<std::string, 2> summary{};
    // The device a COM number opens now (mapped or default): the Device field follows the COM
    // number with it.
    std::function<std::string(int)> deviceOfPort;
    // The folder the capture's files go to when the Folder field is left empty, shown in it.
    QString defaultFolder;
    // The demo link's devices are offered only in a --demo run.
    bool offerDemoDevices = false;
    // The serial devices to offer (this machine's; tests give their own).
    std::function<std::vector<SerialDeviceEntry>()> listDevices = [] {
        return ListSerialDevices();
    };

    // Copies the value members into the controls; Show and exec call it.
    void LoadControls();
    // The controls, for tests.
    struct Channel {
        QCheckBox* enable;
        QCheckBox* detection;
        QComboBox* port;
        QComboBox* baudRate;
        QComboBox* parity;
        QComboBox* stopBits;
        QComboBox* byteSize;
        QLabel* summary;
        QCheckBox* dsrAware;
        QCheckBox* ctsAware;
        QComboBox* device;
    };
    std::array<Channel, 2> channels{};
    QCheckBox* synchroniseSpeedBox = nullptr;
    QCheckBox* resumeBox = nullptr;
    QLineEdit* binaryBlocEdit = nullptr;
    QLineEdit* asciiBlocEdit = nullptr;
    // The capture's files: each box enables the number beside it.
    QCheckBox* rotateSizeBox = nullptr;
    QSpinBox* rotateSizeEdit = nullptr;  // MB
    QCheckBox* rotateTimeBox = nullptr;
    QSpinBox* rotateTimeEdit = nullptr;  // minutes
    QCheckBox* keepBox = nullptr;
    QSpinBox* keepEdit = nullptr;  // completed files
    QLineEdit* folderEdit = nullptr;
    QPushButton* folderButton = nullptr;
    QSpinBox* memoryEdit = nullptr;  // MB of records held, 0 for all
    // The triggers of a live capture.
    QLineEdit* triggersEdit = nullptr;  // conditions separated by ";"
    QCheckBox* notifyBox = nullptr;
    QLineEdit* runEdit = nullptr;       // a program and its arguments
    QSpinBox* stopAfterEdit = nullptr;  // seconds after the first trigger, 0 for never

    int exec() override;
    void accept() override;

    // The messages, so that tests can see them: the integer check and the port check.
    static const char* const kSamePortsMessage;
    QString lastMessage;
    bool interactive = true;  // false: messages are only recorded (tests)

  private:
    void OnSynchroniseSpeed();
    // The numbers of the capture's files are editable only where their boxes are checked, the
    // folder only where a file rotates.
    void EnableRotation();
    void ChooseFolder();
    // Shows `path` in a channel's Device field: its list entry when it has one.
    void ShowDevice(std::size_t channel, const std::string& path);
    // The open list of a Device field is as wide as its longest description (vendor, product,
    // serial number and stable name tell two adapters apart), within the screen.
    void WidenDeviceList(QComboBox* field);
    // Each Device field is as wide as its path (or description) where the screen has room beside
    // the dialog, the two sharing that room; its tooltip is its whole text.
    void FitDeviceFields();
    void ShowMessage(const QString& text);
    bool loaded_ = false;
};

}  // namespace korvane

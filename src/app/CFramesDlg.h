#pragma once

#include <QDialog>

#include "FrameOptions.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace korvane {

// Frames Settings: how the frames view cuts and reads the capture (protocol, the master's
// channel, the gap that ends a frame, the size of an IEC 60870-5-101 link address, the timeout of
// a request, the custom protocol's description). LoadControls shows `options`; accepting the
// dialog reads the controls back into it (a gap that is not a positive number leaves the
// protocol's own). A wrong description keeps the dialog open, its problem shown under it.
class CFramesDlg final : public QDialog {
    Q_OBJECT
  public:
    explicit CFramesDlg(QWidget* parent = nullptr);

    FrameOptions options;
    void LoadControls();
    void accept() override;

    QComboBox* protocol;
    QComboBox* master;
    QLineEdit* gap;
    QComboBox* gapUnit;
    QComboBox* linkAddress;
    QSpinBox* timeout;
    QPlainTextEdit* description;  // of the custom protocol's framing
    QLabel* problem;              // what is wrong with the description
};

}  // namespace korvane

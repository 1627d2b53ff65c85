#pragma once

#include <QDialog>

#include "FrameOptions.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace korvane {

// Frames Settings: how the frames view cuts and reads the capture (protocol, the master's
// channel, the gap that ends a frame, the size of an IEC 60870-5-101 link address, the timeout of
// a request). LoadControls shows `options`;
// accepting the dialog reads the controls back into it (a gap that is not a positive number
// leaves the protocol's own).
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
};

}  // namespace korvane

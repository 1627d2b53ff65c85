#pragma once

#include <QDialog>

class QLabel;

namespace korvane {

// "About Korvane": the application icon, "Korvane Version " with the version number, the legal
// notice and OK.
class CAboutDlg final : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    QLabel* programIcon = nullptr;
    QLabel* versionText = nullptr;
    QLabel* legalNotice = nullptr;
};

}  // namespace korvane

#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;

namespace korvane {

// Go to Time: a time to type, and under it, in red, why the list could not go to the one given
// last. OK goes there (through `go`) and closes the dialog only when that worked; otherwise the
// dialog stays open with the reason, which stays until the text is changed or OK is pressed
// again.
class CGoToTimeDlg final : public QDialog {
    Q_OBJECT
  public:
    CGoToTimeDlg(const QString& prompt, const QString& text, QWidget* parent = nullptr);

    // Goes to the time `text` gives: nothing when it did, else why not.
    std::function<QString(const QString& text)> go;
    [[nodiscard]] QString Text() const;
    void accept() override;

    QLineEdit* edit;
    QLabel* problem;  // hidden while there is nothing to say
};

}  // namespace korvane

/*
 * Puts questions and messages into modal message boxes and turns the button pressed into the bool
 * or Answer the caller expects. The methods share only parent_, and each blocks in exec() until
 * its box is closed.
 */
#include "QtPrompts.h"

#include <QMessageBox>
#include <QPushButton>

namespace korvane {

namespace {
QMessageBox::Icon BoxIcon(UserPrompts::Icon icon) {
    switch (icon) {
        case UserPrompts::Icon::Question:
            return QMessageBox::Question;
        case UserPrompts::Icon::Exclamation:
            return QMessageBox::Warning;
        case UserPrompts::Icon::Stop:
            return QMessageBox::Critical;
        default:
            return QMessageBox::Information;
    }
}
}  // namespace

bool QtPrompts::AskYesNo(const QString& text, Icon icon) {
    QMessageBox box(BoxIcon(icon), "Korvane", text, QMessageBox::Yes | QMessageBox::No, parent_);
    // Only the Yes button gives true; any other way out of the box counts as a refusal.
    return box.exec() == QMessageBox::Yes;
}

UserPrompts::Answer QtPrompts::AskYesNoCancel(const QString& text, Icon icon) {
    QMessageBox box(BoxIcon(icon), "Korvane", text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    // Escape and the window's close button act as Cancel, set above, and so reach the default
    // branch.
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

bool QtPrompts::AskRecover(const QString& text) {
    QMessageBox box(QMessageBox::Warning, "Korvane", text, QMessageBox::NoButton, parent_);
    QPushButton* recover = box.addButton("&Recover", QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton("&Discard", QMessageBox::DestructiveRole);
    box.setDefaultButton(recover);
    box.setEscapeButton(recover);  // closing the box keeps the capture: it is recovered
    box.exec();
    // With buttons added by hand the button itself is compared, not exec()'s result. Testing
    // against discard means that only an explicit Discard gives false.
    return box.clickedButton() != discard;
}

void QtPrompts::Inform(const QString& text, Icon icon) {
    QMessageBox box(BoxIcon(icon), "Korvane", text, QMessageBox::Ok, parent_);
    box.exec();
}

}  // namespace korvane

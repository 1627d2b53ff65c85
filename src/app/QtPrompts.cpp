#include "QtPrompts.h"

#include <QMessageBox>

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
    return box.exec() == QMessageBox::Yes;
}

void QtPrompts::Inform(const QString& text, Icon icon) {
    QMessageBox box(BoxIcon(icon), "Korvane", text, QMessageBox::Ok, parent_);
    box.exec();
}

}  // namespace korvane

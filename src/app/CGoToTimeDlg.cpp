/*
 * Takes a time as text and lets `go` attempt the jump while the dialog is still open. An empty
 * answer from `go` closes the dialog; any other is shown under the field, with the text selected
 * for another try. Typing hides the reason again, so that it does not stand beside a text it was
 * not given for.
 */
#include "CGoToTimeDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

CGoToTimeDlg::CGoToTimeDlg(const QString& prompt, const QString& text, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Go to Time");
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel(prompt);
    label->setWordWrap(true);
    column->addWidget(label);
    edit = new QLineEdit(text);
    edit->selectAll();
    label->setBuddy(edit);
    column->addWidget(edit);
    problem = new QLabel;
    problem->setWordWrap(true);
    problem->setTextFormat(Qt::PlainText);
    problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problem->setStyleSheet("QLabel { color: #b00000; }");
    problem->setVisible(false);
    column->addWidget(problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGoToTimeDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGoToTimeDlg::reject);
    column->addWidget(buttons);
    // textEdited comes only from the user's typing, not from setText.
    connect(edit, &QLineEdit::textEdited, problem, [this] {
        problem->clear();
        problem->setVisible(false);
    });
    // Room for a reason of a few lines without the dialog growing under the user's hands.
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    adjustSize();  // as high as the wrapped prompt is at that width
}

QString CGoToTimeDlg::Text() const {
    return edit->text();
}

void CGoToTimeDlg::accept() {
    // With no `go` set, OK simply closes the dialog and the caller can read Text.
    const QString why = go ? go(Text()) : QString();
    if (!why.isEmpty()) {
        problem->setText(why);
        problem->setVisible(true);
        adjustSize();  // every line of it in view
        edit->setFocus();
        // Selected as a whole, so that the next key typed replaces the refused time.
        edit->selectAll();
        return;
    }
    QDialog::accept();
}

}  // namespace korvane

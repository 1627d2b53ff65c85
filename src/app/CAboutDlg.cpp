/*
 * Fills a fixed layout with the program icon, the version number and the legal notice; all of it
 * happens in the constructor, and OK closes the box.
 */
#include "CAboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

#include "KorvaneVersion.h"
#include "ProgramIcon.h"

namespace korvane {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Korvane");
    setWindowIcon(ProgramIcon());
    programIcon = new QLabel;
    programIcon->setPixmap(ProgramIcon().pixmap(48, 48));
    // The version line shows an "&" as itself.
    versionText = new QLabel(QString("Korvane Version %1").arg(version::kNumber));
    versionText->setTextFormat(Qt::PlainText);
    legalNotice = new QLabel(version::kLegalNotice);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Vertical);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QGridLayout(this);
    // Icon and button each span both rows, so the version line and the legal notice stack between
    // them.
    layout->addWidget(programIcon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(versionText, 0, 1);
    layout->addWidget(legalNotice, 1, 1);
    layout->addWidget(buttons, 0, 2, 2, 1, Qt::AlignTop);
}

}  // namespace korvane

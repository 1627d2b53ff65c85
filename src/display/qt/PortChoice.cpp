/*
 * Refills a filter's port box only when the offered ports differ from those it holds, carrying the
 * chosen port over by its item data.
 */
#include "PortChoice.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace korvane {

bool OfferPorts(QComboBox& box, const std::vector<int>& ports) {
    std::vector<int> offered;
    for (int i = 1; i < box.count(); ++i) {
        offered.push_back(box.itemData(i).toInt());
    }
    if (offered == ports) {
        return false;
    }
    const int chosen = box.currentData().toInt();
    // Removing and adding items moves the current index, which would otherwise signal each interim
    // choice.
    const QSignalBlocker quiet(&box);
    while (box.count() > 1) {
        box.removeItem(1);
    }
    for (const int port : ports) {
        box.addItem(QString("COM%1").arg(port), port);
    }
    const int index = box.findData(chosen);
    box.setCurrentIndex(index >= 0 ? index : 0);
    return index < 0 && chosen != -1;
}

}  // namespace korvane

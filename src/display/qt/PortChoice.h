#pragma once

#include <vector>

class QComboBox;

namespace korvane {

// A filter bar's port box: "All ports" (-1) first, then "COMn" for each port offered. Offers
// `ports` keeping the choice where it is still offered; true when the chosen port went (the box
// shows all ports again and the filter is to be applied anew).
bool OfferPorts(QComboBox& box, const std::vector<int>& ports);

}  // namespace korvane

#pragma once

#include <QDialog>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QTreeWidget;

namespace korvane {

// Marks...: the capture's marks in a small list (time, row, text), in the order of the records.
// Double-clicking a mark whose row is shown goes to that row (through `go`) and closes the
// dialog.
class CMarksDlg final : public QDialog {
    Q_OBJECT
  public:
    struct Entry {
        QString time;
        std::optional<std::size_t> row;  // none while the filter hides it or it is not a row yet
        QString text;
    };
    // `more`: marks left out of the list (it shows so many at most).
    CMarksDlg(const std::vector<Entry>& entries, std::size_t more, QWidget* parent = nullptr);

    std::function<void(std::size_t row)> go;
    QTreeWidget* list;
};

}  // namespace korvane

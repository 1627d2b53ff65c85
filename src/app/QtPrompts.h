#pragma once

#include <QWidget>

#include "UserPrompts.h"

namespace korvane {

// The commands' questions and messages as message boxes over the main window.
class QtPrompts final : public UserPrompts {
  public:
    void SetParent(QWidget* parent) { parent_ = parent; }
    [[nodiscard]] bool AskYesNo(const QString& text, Icon icon) override;
    [[nodiscard]] Answer AskYesNoCancel(const QString& text, Icon icon) override;
    [[nodiscard]] bool AskRecover(const QString& text) override;
    void Inform(const QString& text, Icon icon) override;

  private:
    QWidget* parent_ = nullptr;
};

}  // namespace korvane

#pragma once

#include <QLabel>

namespace korvane {

// A status bar pane or a notice line that shows as much of its text as its width allows: the
// paths in it give way before the words around them (what happened and why stays readable), and
// the whole text is its tooltip. It asks for the width of its whole text and may be given less,
// down to the width of its shortest form.
class StatusPane final : public QLabel {
    Q_OBJECT
  public:
    explicit StatusPane(QWidget* parent = nullptr);

    // The whole text, also the tooltip; what is shown is as much of it as fits.
    void SetFullText(const QString& text);
    [[nodiscard]] const QString& FullText() const { return full_; }
    // The least the pane may be given: the width of `text` (say, the state before a path).
    void SetShortestText(const QString& text);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    [[nodiscard]] int TextWidth(const QString& text) const;
    // Shows as much of the text as the pane's width holds.
    void Fit();

    QString full_;
    QString shortest_;
};

}  // namespace korvane

// The form's captions: frames drawn as a Windows form draws them, and labels,
// each of which can lead to its field. Alt with one letter of a caption moves
// the focus to the field and that letter is underlined, while the caption's
// text stays as written: the '&' Qt would want in it lives only in drawing.
#ifndef WORKBENCH_WINDOW_CAPTIONS_H_
#define WORKBENCH_WINDOW_CAPTIONS_H_

#include <QGroupBox>
#include <QLabel>

namespace kav::window {

// Neither class declares Q_OBJECT: to everyone else they are a QGroupBox and
// a QLabel, with no properties of their own.

// A frame whose etched line runs through the middle of its caption, so that
// the controls placed below the caption stand inside it.
class FrameBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;
  // Alt with `letter`, the first of the caption that is written so, focuses
  // `field`, which the caption names for assistive technology.
  void LeadTo(QWidget* field, QChar letter);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int mnemonic_ = -1;
};

class CaptionLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // As FrameBox::LeadTo; the field becomes the label's buddy too.
  void LeadTo(QWidget* field, QChar letter);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int mnemonic_ = -1;
};

}  // namespace kav::window

#endif  // WORKBENCH_WINDOW_CAPTIONS_H_

#include "workbench/window/captions.h"

#include <QFontMetrics>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QStyleOption>

namespace kav::window {
namespace {

// The caption as Qt draws a mnemonic: '&' before the letter at `index`, and
// every '&' of the caption itself doubled.
QString MnemonicText(const QString& caption, int index) {
  QString text;
  for (int i = 0; i < caption.size(); ++i) {
    if (i == index) text += QLatin1Char('&');
    if (caption[i] == QLatin1Char('&')) text += QLatin1Char('&');
    text += caption[i];
  }
  return text;
}

// The mnemonic's letter is underlined where the style underlines shortcuts,
// as a QLabel does it.
int MnemonicFlags(const QWidget* widget) {
  QStyleOption option;
  option.initFrom(widget);
  int flags = Qt::TextShowMnemonic;
  if (!widget->style()->styleHint(QStyle::SH_UnderlineShortcut, &option, widget)) {
    flags |= Qt::TextHideMnemonic;
  }
  return flags;
}

// Alt with `letter` moves the focus to `field`, and the field is called by
// the caption. Returns where the letter stands in the caption.
int Lead(QWidget* caption_widget, const QString& caption, QChar letter, QWidget* field) {
  const int index = static_cast<int>(caption.indexOf(letter));
  Q_ASSERT(index >= 0);
  field->setAccessibleName(caption);
  const auto key = static_cast<Qt::Key>(letter.toUpper().unicode());
  auto* shortcut =
      new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, key)), caption_widget);
  QObject::connect(shortcut, &QShortcut::activated, field,
                   [field] { field->setFocus(Qt::ShortcutFocusReason); });
  return index;
}

}  // namespace

void FrameBox::LeadTo(QWidget* field, QChar letter) {
  mnemonic_ = Lead(this, title(), letter, field);
}

void FrameBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics(font());
  const QRect line = rect().adjusted(0, metrics.height() / 2, -2, -2);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(line);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawRect(line.translated(1, 1));
  const QRect caption(6, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
  painter.fillRect(caption, palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::WindowText));
  if (mnemonic_ < 0) {
    painter.drawText(caption, Qt::AlignCenter, title());
  } else {
    painter.drawText(caption, Qt::AlignCenter | MnemonicFlags(this),
                     MnemonicText(title(), mnemonic_));
  }
}

void CaptionLabel::LeadTo(QWidget* field, QChar letter) {
  setBuddy(field);
  mnemonic_ = Lead(this, text(), letter, field);
}

void CaptionLabel::paintEvent(QPaintEvent* event) {
  if (mnemonic_ < 0) {
    QLabel::paintEvent(event);
    return;
  }
  // A caption is plain text without a frame: QLabel draws it so, and this
  // draws it the same with the mnemonic's '&' that text() leaves out.
  QPainter painter(this);
  const int align = QStyle::visualAlignment(layoutDirection(), alignment());
  style()->drawItemText(&painter, contentsRect(), align | MnemonicFlags(this), palette(),
                        isEnabled(), MnemonicText(text(), mnemonic_), foregroundRole());
}

}  // namespace kav::window

// SPDX-License-Identifier: GPL-3.0-or-later
// The list view's events: its mouse, the files dragged onto it, and the tip of an item with
// its picture and text above the list's own tip.
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "base/PathSeparator.h"
#include "platform/qt/LocalNames.h"
#include "platform/qt/QtBitmaps.h"
#include "platform/qt/QtView.h"
#include "platform/qt/QtViewShared.h"

namespace rastelle {

namespace {

// Only local files are kept, each passed through WithoutTrailingSeparators; other URLs are
// skipped, and hasFiles is true only when a file is left. A null mime gives an empty DataObject.
DataObject DataOf(const QMimeData* mime) {
  DataObject data;
  if (!mime) return data;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    data.files.push_back(WithoutTrailingSeparators(LocalPath(url)));
  }
  data.hasFiles = !data.files.empty();
  return data;
}

}  // namespace

// The list's own mouse, key and drop handling: the models decide, Qt only draws.
bool QtView::listEvent(ListView& list, QEvent* event) {
  auto* tree = As<QTreeWidget>(widgetOf(list));
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      // A press hides the item tip first and takes the focus, so keys go to the list after a
      // click.
      hideItemTip();
      tree->setFocus(Qt::MouseFocusReason);
      const MouseArgs args = ArgsOf(e->position(), e->buttons() | e->button(), e->modifiers());
      // Hit-tested before the handlers run; 0 means no item under the press, and then itemClick is
      // not called.
      const int position = list.HitTest(args.x, args.y);
      userAction(list, [&] {
        list.mouseDown(args);
        if (position) list.itemClick(position);
      });
      return true;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      const MouseArgs args = ArgsOf(e->position(), e->buttons(), e->modifiers());
      // The tip stays while the pointer moves within its item and is hidden as soon as another
      // item or no item is under it.
      if (itemTip_ && itemTip_->isVisible() && list.HitTest(args.x, args.y) != tipPosition_) hideItemTip();
      userAction(list, [&] { list.mouseMove(args); });
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      // On a release buttons() no longer holds the released button, so button() is passed instead.
      userAction(list, [&] { list.mouseUp(ArgsOf(e->position(), e->button(), e->modifiers())); });
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      auto* e = static_cast<QMouseEvent*>(event);
      const MouseArgs args = ArgsOf(e->position(), e->buttons(), e->modifiers());
      userAction(list, [&] {
        // The item under the pointer is selected before mouseDown and dblClick run, so they see it
        // selected; with no item there, setSelectedIndex is not called.
        if (int position = list.HitTest(args.x, args.y)) list.setSelectedIndex(position);
        list.mouseDown(args);
        list.dblClick();
      });
      return true;
    }
    case QEvent::ToolTip:
      return listTip(list, static_cast<QHelpEvent*>(event));
    case QEvent::Leave:
    case QEvent::Wheel:
      // Leaving or scrolling the list hides the tip; returning false lets the tree still scroll.
      hideItemTip();
      return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return listDrop(list, static_cast<QDropEvent*>(event));
    default:
      return false;
  }
}

// The item's tip where the list has one for the item under the pointer, else the list's own.
bool QtView::listTip(ListView& list, QHelpEvent* e) {
  const MouseArgs args = ArgsOf(e->pos(), {}, {});
  // Without an itemTip handler the position stays 0 and the list's own tip shows.
  const int position = list.itemTip ? list.HitTest(args.x, args.y) : 0;
  if (!position) {
    hideItemTip();
    return false;  // the list's own tip
  }
  showItemTip(list, position, e->globalPos() + QPoint(12, 16));
  return true;
}

// Files dragged over the list are offered to the model, which says whether it takes them;
// dropped, they are handed to it.
bool QtView::listDrop(ListView& list, QDropEvent* e) {
  // The model may change effect from kCopy; on a drop the effect it leaves is not looked at, and
  // the proposed action is accepted.
  int effect = dropeffect::kCopy;
  if (e->type() == QEvent::Drop) {
    const MouseArgs args = ArgsOf(e->position(), e->buttons(), e->modifiers());
    userAction(list, [&] { list.dragDrop(DataOf(e->mimeData()), effect, args); });
    e->acceptProposedAction();
    return true;
  }
  userAction(list, [&] { list.dragOver(DataOf(e->mimeData()), effect); });
  // A model that leaves kNone refuses the drag for DragEnter and DragMove through e->ignore.
  if (effect == dropeffect::kNone)
    e->ignore();
  else
    e->acceptProposedAction();
  return true;
}

void QtView::showItemTip(ListView& list, int position, QPoint where) {
  constexpr int kTipPictureSide = 160;
  // Positions run from 1 to count(); any other hides the tip instead of showing one.
  if (position < 1 || position > list.count()) return hideItemTip();
  ListView::ItemTip tip;
  // If the handler fails, tip stays as it was default-constructed.
  userAction(list, [&] { tip = list.itemTip(position); });
  if (!itemTip_) makeItemTip();
  tipList_ = &list;
  tipPosition_ = position;
  // The picture fits a 160-pixel square at the window's pixel ratio, so it stays sharp on a scaled
  // screen.
  const qreal ratio = window_->devicePixelRatioF();
  tipPicture_->setPixmap(tip.picture ? FittedPixmap(*tip.picture, {kTipPictureSide, kTipPictureSide}, ratio) : QPixmap());
  tipPicture_->setVisible(tip.picture != nullptr);
  tipText_->setText(Q(tip.text));
  tipHint_->setText(Q(list.toolTip()));
  tipHint_->setVisible(!list.toolTip().empty());
  itemTip_->setAccessibleName(Q(tip.text));
  itemTip_->adjustSize();
  // Clamps the tip inside the available area, the left and top edges winning when it is larger.
  // E.g. area x 0 to 1919, tip 300 wide, pointer at 1800: min(1800, 1920 - 300) gives 1620.
  const QRect screen = window_->screen()->availableGeometry();
  where.setX(std::max(screen.left(), std::min(where.x(), screen.right() + 1 - itemTip_->width())));
  where.setY(std::max(screen.top(), std::min(where.y(), screen.bottom() + 1 - itemTip_->height())));
  itemTip_->move(where);
  itemTip_->show();
}

void QtView::makeItemTip() {
  constexpr int kTipHintWidth = 300;
  // A child of the window with the ToolTip flag: its own popup, made once and deleted with the
  // window.
  itemTip_ = new QFrame(window_, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
  itemTip_->setObjectName(QStringLiteral("ItemTip"));
  itemTip_->setFrameShape(QFrame::Box);
  itemTip_->setPalette(QToolTip::palette());
  itemTip_->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(itemTip_);
  layout->setContentsMargins(6, 6, 6, 6);
  // The labels made without a parent become itemTip_'s children when added to its layout.
  tipPicture_ = new QLabel;
  tipPicture_->setObjectName(QStringLiteral("ItemTipPicture"));
  tipPicture_->setAlignment(Qt::AlignCenter);
  tipText_ = new QLabel;
  tipText_->setObjectName(QStringLiteral("ItemTipText"));
  tipText_->setTextFormat(Qt::PlainText);
  // The list's own tip keeps its place under the item's: it says how the list is used.
  tipHint_ = new QLabel;
  tipHint_->setObjectName(QStringLiteral("ItemTipHint"));
  tipHint_->setTextFormat(Qt::PlainText);
  tipHint_->setWordWrap(true);
  tipHint_->setFixedWidth(kTipHintWidth);
  layout->addWidget(tipPicture_, 0, Qt::AlignHCenter);
  layout->addWidget(tipText_);
  layout->addWidget(tipHint_);
}

void QtView::hideItemTip() {
  if (itemTip_) itemTip_->hide();
  tipList_ = nullptr;
  tipPosition_ = 0;
}

}  // namespace rastelle

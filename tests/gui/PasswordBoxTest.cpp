// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

#include "platform/qt/QtUi.h"

namespace rastelle {
namespace {

// The window asks for a password in a box that shows none of it, and from the box on the
// program's memory holds it: the program can dump no core.
TEST(PasswordBoxTest, TheBoxMasksWhatIsTypedAndTheProgramDumpsNoCoreFromThenOn) {
  ASSERT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1) << "a test process that could never dump core tells nothing";
  QtUi ui;
  bool masked = false;
  int dumpableMeanwhile = -1;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    if (!box) return;
    answer.stop();
    masked = box->textEchoMode() == QLineEdit::Password;
    dumpableMeanwhile = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    box->setTextValue(QStringLiteral("typed secret"));
    box->accept();
  });
  answer.start(10);
  EXPECT_EQ(ui.askPassword("report.pdf is protected by a password.", "Password Required"), "typed secret");
  EXPECT_TRUE(masked);
  EXPECT_EQ(dumpableMeanwhile, 0) << "while it is typed";
  struct rlimit core {};
  ::getrlimit(RLIMIT_CORE, &core);
  EXPECT_EQ(core.rlim_cur, 0u);
}

}  // namespace
}  // namespace rastelle

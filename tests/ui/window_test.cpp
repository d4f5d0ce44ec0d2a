// The window as laid out: caption, size, and the start state of the controls.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QTest>

#include "support/rig.h"

using namespace qv;
using namespace qv::test;

TEST(Window, CaptionSizeAndStartState) {
    Rig rig;
    TForm1& f = rig.f();
    EXPECT_EQ(f.windowTitle().toStdString(), "QUORVANDEL v0.1     CNC-1610 PCB-DRILL CONTROLLER");
    EXPECT_EQ(f.size(), QSize(799, 600));
    EXPECT_EQ(f.pnSTATUS1->caption().toStdString(), "No File Loaded");
    EXPECT_EQ(f.pnSTATUS1->color(), clWhite);
    EXPECT_EQ(f.pnSTATUS1->fontColor(), clRed);
    EXPECT_EQ(f.pnSTATUS2->caption().toStdString(), "CNC NOT CONNECTED");
    EXPECT_FALSE(f.pnSTATUS2->frameColor().has_value());
    EXPECT_EQ(f.pnRUN->color(), clGreen);
    EXPECT_EQ(f.pnPAUSE->color(), clOrange);
    EXPECT_EQ(f.pnSTOP->color(), clRed);
    EXPECT_EQ(f.btRunJob->text().toStdString(), "RUN");
    EXPECT_FALSE(f.liNEXTDRILL->isEnabled());
    EXPECT_TRUE(f.cbAutoCorrect->isChecked());
    EXPECT_TRUE(f.cbBeep->isChecked());
    EXPECT_TRUE(f.rbJOGG0001->isChecked());
    EXPECT_EQ(f.Platine->size(), QSize(508, 355));
    EXPECT_EQ(f.Timer1->interval(), 2000);
}

namespace {

// The rightmost column in rows top..top+14 of `img`, from `from` up to
// `to` (excluded), whose pixel is not `background`; -1 when there is none.
int rightmostInk(const QImage& img, int from, int to, int top, QRgb background) {
    for (int x = to - 1; x >= from; --x)
        for (int y = top; y < top + 15; ++y)
            if ((img.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) return x;
    return -1;
}

}  // namespace

// The alignment read-outs are sized to their captions and grow to the right
// from their places, so "AngleError= 0.34°" shows whole: the label is as wide
// as its text, and on the screen the text reaches as far as the same text
// drawn alone in the same font.
TEST(Window, AlignmentLabelsShowTheirWholeCaption) {
    Rig rig;
    TForm1& f = rig.f();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QString degree(QChar(0x00B0));
    const struct {
        TLabel* label;
        TLabel* other;
        int left;
        int inkUpTo;  // where the next control in the panel begins
        QString text;
    } cases[] = {
        {f.lbAngleErr, f.lbSizeerr, 128, 232, "AngleError= 0.34" + degree},
        {f.lbAngleErr, f.lbSizeerr, 128, 232, "AngleError= -1.25" + degree},
        {f.lbSizeerr, f.lbAngleErr, 232, 335, "SizeError= 0.00%"},
        {f.lbSizeerr, f.lbAngleErr, 232, 335, "SizeError= -2.68%"},
        {f.lbAngleErr, f.lbSizeerr, 128, 232, "AngleError:"},
    };
    const QRgb silver = toQColor(clSilver).rgb();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        c.other->setText(QString());
        c.label->setText(c.text);
        const int advance = QFontMetrics(c.label->font()).horizontalAdvance(c.text);
        EXPECT_EQ(c.label->geometry().topLeft(), QPoint(c.left, 9));
        EXPECT_EQ(c.label->height(), 15);
        EXPECT_GE(c.label->width(), advance);
        EXPECT_LE(c.label->width(), advance + 2);

        QImage alone(400, 15, QImage::Format_RGB32);
        alone.fill(silver);
        {
            QPainter p(&alone);
            p.setFont(c.label->font());
            p.setPen(toQColor(clNavy));
            p.drawText(alone.rect(), Qt::AlignLeft | Qt::AlignVCenter, c.text);
        }
        const int inkAlone = rightmostInk(alone, 0, 400, 0, silver);
        ASSERT_GT(inkAlone, 40);
        const QImage panel = f.Panel2->grab().toImage();
        EXPECT_EQ(rightmostInk(panel, c.left, c.inkUpTo, 9, silver), c.left + inkAlone);
    }
}

// EXIT and the desktop close when the settings cannot be saved (here a
// folder stands in the file's place): the operator is shown why and chooses.
// Staying keeps the window open with the status panels as they were, and a
// second close that arrives while he is asked is the same EXIT, not a second
// question. Leaving closes the window; the folder is left alone.
TEST(Window, ExitAndCloseAskWhenTheSettingsCannotBeSaved) {
    for (const bool viaDesktop : {false, true}) {
        for (const bool leave : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (viaDesktop ? "desktop close" : "EXIT") << ", "
                                              << (leave ? "leave" : "stay"));
            Rig rig;
            TForm1& f = rig.f();
            f.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
            ASSERT_TRUE(QDir(rig.dir.path()).mkpath("QUORVANDEL.SET/keep"));
            f.ShowStatus1(clWhite, clBlue, "BOARD.DRL");
            rig.dialogs.onQuestion = [&](const QString&) {
                f.close();
                QCoreApplication::processEvents();
                return leave;
            };
            if (viaDesktop) {
                f.close();
                QCoreApplication::processEvents();
            } else {
                QTest::mouseClick(f.btEXIT, Qt::LeftButton);
            }
            ASSERT_EQ(rig.dialogs.questions.size(), 1);
            EXPECT_EQ(rig.dialogs.questions[0],
                      (QStringList{"QUORVANDEL.SET could not be saved:\nNot a regular file\n\n"
                                   "Leave the program without saving the settings?",
                                   "Leave without saving", "Stay"}));
            EXPECT_EQ(f.isVisible(), !leave);
            if (!leave) {
                EXPECT_EQ(f.pnSTATUS1->caption(), "BOARD.DRL");
                EXPECT_EQ(f.pnSTATUS1->fontColor(), clBlue);
                EXPECT_EQ(f.pnSTATUS2->caption(), "CNC NOT CONNECTED");
                EXPECT_EQ(f.pnSTATUS2->color(), clWhite);
                EXPECT_EQ(f.pnSTATUS2->fontColor(), clRed);
            }
            EXPECT_TRUE(QDir(rig.path("QUORVANDEL.SET/keep")).exists());
        }
    }
}

// With the settings saved, EXIT says goodbye and closes the window. The
// port saved is the one of the last connection attempt, not COMport as the
// list may have changed it (what a save writes is tested in
// tests/core/settings_test.cpp).
TEST(Window, ExitSavesAndCloses) {
    Rig rig;
    TForm1& f = rig.f();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.XYspeed = "F333";
    f.COMport = "COM1";
    rig.serial.setDevice("com7");
    QTest::mouseClick(f.btEXIT, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(rig.dialogs.questions.isEmpty());
    EXPECT_EQ(f.pnSTATUS2->caption(), "GOOD BYE!");
    const QByteArray saved = readFile(rig.path("QUORVANDEL.SET"));
    EXPECT_TRUE(saved.contains("\r\nXYspeed=F333\r\n"));
    EXPECT_TRUE(saved.contains("\r\nCOMport=com7\r\n"));
}

// A text wider than its panel keeps both ends, the start of the message and
// the name at the end of a path; one that fits is drawn as it is.
TEST(Window, LongNamesAreShortenedInTheMiddle) {
    Rig rig;
    TForm1& f = rig.f();
    const QString longName =
        QStringLiteral("MY-KICAD-PROJECT-MAIN-BOARD-REVISION-C-FINAL-FOR-FAB-PTH-DRILLS.drl");
    writeFile(rig.path("board.drl"), "X1Y1\r\n");
    writeFile(rig.path(longName), "X1Y1\r\n");

    f.LoadFile(rig.path("board.drl"));
    EXPECT_EQ(f.pnSTATUS1->shownCaption(), "BOARD.DRL");

    f.LoadFile(rig.path(longName));
    const QString shown = f.pnSTATUS1->shownCaption();
    EXPECT_EQ(f.pnSTATUS1->caption(), longName.toUpper());
    EXPECT_TRUE(shown.startsWith("MY-KICAD")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("DRILLS.DRL")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(QFontMetrics(f.pnSTATUS1->font()).horizontalAdvance(shown), f.pnSTATUS1->width());

    f.ShowStatus2(clGreen, clWhite,
                  "Connected to Port /dev/serial/by-id/usb-1a86_USB2.0-Serial-if00-port0:");
    EXPECT_TRUE(f.pnSTATUS2->shownCaption().startsWith("Connected to Port"));
    EXPECT_TRUE(f.pnSTATUS2->shownCaption().endsWith("port0:"));
    EXPECT_EQ(f.liCOMPORT->textElideMode(), Qt::ElideMiddle);
}

// The drilling order chosen in the window and the job's time in its title.
#include <gtest/gtest.h>

#include <QDir>

#include "core/job_time.h"
#include "job_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

// The file writes the far hole first: the shortest order is 2, 3, 1.
const QByteArray kFarFirst =
    "M48\r\nMETRIC\r\n%\r\nT01\r\nX30.0Y15.0\r\nX10.16Y5.08\r\nX20.0Y5.0\r\nM30\r\n";

QString caption() {
    return TForm1::MainWindowCaption;
}

// The window's estimate for the holes in `order`, none drilled yet.
QString timeBefore(TForm1& f, const std::vector<std::int32_t>& order) {
    return jobTimeText(jobTimeMs(JobTimeModel(f), f.DrillPoints, order, {}), false);
}

}  // namespace

// The shortest order chosen: the sequence, where the next job begins, the
// travel of both orders in the log, the title's time; kept in a file of its
// own for the next run, the settings file not changed by a byte; and a
// running job keeps the order it began with.
TEST(DrillOrderWindow, ShortestOrderChosenKeptAndHeldDuringAJob) {
    JobRig rig(kFarFirst);
    TForm1& f = rig.f();
    ASSERT_TRUE(f.SaveSettings());
    const QByteArray settings = readFile(rig.path("QUORVANDEL.SET"));
    EXPECT_FALSE(f.cbShortestPath->isChecked());
    EXPECT_TRUE(f.DrillSequence.empty());
    EXPECT_EQ(f.windowTitle(), caption() + "     " + timeBefore(f, {1, 2, 3}));

    QTest::mouseClick(f.cbShortestPath, Qt::LeftButton);
    ASSERT_TRUE(f.cbShortestPath->isChecked());
    EXPECT_EQ(f.DrillSequence, (std::vector<std::int32_t>{2, 3, 1}));
    EXPECT_EQ(f.LogLines().last(), "Travel 66 mm in the file's order, 35 mm shortest");
    EXPECT_EQ(f.NextDrill, 2);
    EXPECT_EQ(f.liNEXTDRILL->currentRow(), 1);
    EXPECT_EQ(f.windowTitle(), caption() + "     " + timeBefore(f, {2, 3, 1}));
    EXPECT_EQ(readFile(rig.path("QUORVANDEL-ORDER.TXT")), "shortest\n");
    ASSERT_TRUE(f.SaveSettings());
    EXPECT_EQ(readFile(rig.path("QUORVANDEL.SET")), settings);

    // During the job the choice is not taken.
    bool clicked = false;
    rig.when(JobRig::showing("Moving... 2/3"), [&] {
        QTest::mouseClick(f.cbShortestPath, Qt::LeftButton);
        clicked = true;
    });
    rig.run();
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(f.cbShortestPath->isChecked());
    EXPECT_EQ(f.DrillSequence, (std::vector<std::int32_t>{2, 3, 1}));
    EXPECT_EQ(readFile(rig.path("QUORVANDEL-ORDER.TXT")), "shortest\n");

    // The next run in this working folder starts with the choice, and its
    // first board is ordered.
    {
        TForm1 next(Platform{rig.serial, rig.clock, rig.dialogs, rig.tone});
        next.Timer1->stop();
        EXPECT_TRUE(next.cbShortestPath->isChecked());
        next.LoadFile(rig.path("board.drl"));
        EXPECT_EQ(next.DrillSequence, (std::vector<std::int32_t>{2, 3, 1}));
        EXPECT_TRUE(next.LogLines().contains("Travel 66 mm in the file's order, 35 mm shortest"));
    }

    // Back to the file's order.
    QTest::mouseClick(f.cbShortestPath, Qt::LeftButton);
    EXPECT_TRUE(f.DrillSequence.empty());
    EXPECT_EQ(f.LogLines().last(), "Holes drilled in the file's order");
    EXPECT_EQ(readFile(rig.path("QUORVANDEL-ORDER.TXT")), "file\n");
}

// During the job the title shows the time left beside the progress, never
// more than the hole before left; a finished board shows its progress alone.
TEST(DrillOrderWindow, TitleShowsTheTimeLeftDuringTheJob) {
    JobRig rig;
    TForm1& f = rig.f();
    EXPECT_TRUE(f.windowTitle().endsWith(" for the job"));
    QStringList titles;
    rig.everyStep = [&] {
        if (f.JobRunning && (titles.isEmpty() || titles.last() != f.windowTitle()))
            titles << f.windowTitle();
    };
    rig.run();
    // Until drilling begins the title still says the whole job's time.
    while (!titles.isEmpty() && titles.first().endsWith(" for the job")) titles.removeFirst();
    ASSERT_FALSE(titles.isEmpty());
    // The last hole confirmed, nothing is left to say.
    EXPECT_EQ(titles.last(), caption() + "     3/3 drilled");
    titles.removeLast();
    ASSERT_FALSE(titles.isEmpty());
    const QRegularExpression form(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(caption()) +
        "(     [0-2]/3 drilled)?     about (\\d):(\\d\\d):(\\d\\d) left"));
    int before = -1, withProgress = 0;
    for (const QString& title : titles) {
        const auto m = form.match(title);
        ASSERT_TRUE(m.hasMatch()) << title.toStdString();
        if (!m.captured(1).isEmpty()) ++withProgress;
        const int left = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60 +
                         m.captured(4).toInt();
        if (before >= 0) EXPECT_LE(left, before) << title.toStdString();
        before = left;
    }
    EXPECT_GT(withProgress, 0);
    EXPECT_EQ(f.windowTitle(), caption() + "     3/3 drilled");
}

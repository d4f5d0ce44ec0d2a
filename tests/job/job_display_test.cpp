// The alignment read-out and the time of a job.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

#include "form/job_colors.h"
#include "job/job_display.h"

using namespace qv;

TEST(JobDisplay, SizeWarningLampByTheSizeError) {
    struct Case {
        Real sizeError;
        TColor fill, outline;
    };
    const Case cases[] = {
        {1.0L, clLime, clGreen},      {1.0005L, clLime, clGreen},    {0.9985L, clGreen, clLime},
        {1.0025L, clYellow, clWhite}, {0.9965L, clOrange, clYellow}, {1.0041L, clRed, clOrange},
        {0.5L, clRed, clOrange},
    };
    for (const Case& c : cases) {
        const LampColors lamp = sizeWarningColors(c.sizeError);
        EXPECT_EQ(lamp.fill, c.fill) << double(c.sizeError);
        EXPECT_EQ(lamp.outline, c.outline) << double(c.sizeError);
    }
}

TEST(JobDisplay, RunLampShowsTheWaitAboveTheJob) {
    struct Case {
        bool waiting;
        bool jobRunning;
        RunLamp lamp;
        TColor color;
    };
    const Case cases[] = {
        {true, true, RunLamp::Waiting, clYellow},
        {true, false, RunLamp::Waiting, clYellow},
        {false, true, RunLamp::Running, clLime},
        {false, false, RunLamp::Ready, clGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "waiting " << c.waiting << " job " << c.jobRunning);
        EXPECT_EQ(runLampFor(c.waiting, c.jobRunning), c.lamp);
        EXPECT_EQ(runLampColor(c.lamp), c.color);
    }
}

TEST(JobDisplay, Captions) {
    // The angle is shown as the arctangent of the error, in degrees.
    EXPECT_EQ(angleErrorCaption(0.01L), QString("AngleError= 0.57") + QChar(0x00B0));
    EXPECT_EQ(angleErrorCaption(1.0L), QString("AngleError= 45.00") + QChar(0x00B0));
    EXPECT_EQ(sizeErrorCaption(1.0025L), "SizeError= 0.25%");
    EXPECT_EQ(sizeErrorCaption(0.98L), "SizeError= -2.00%");
}

TEST(JobDisplay, ElapsedTime) {
    EXPECT_EQ(elapsedTimeText(0), "00:00:00");
    EXPECT_EQ(elapsedTimeText(65999), "00:01:05");
    EXPECT_EQ(elapsedTimeText(3600000LL * 25 + 61000), "25:01:01");
}

// Every reason the machine gives for stopping a job fits the lower status
// panel (378 px, a 3 px frame, DejaVu Sans at 16 px), with the largest hole
// numbers a board has, and says in the log what happened.
TEST(JobDisplay, StopReasonsFitTheirPanel) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    const QFontMetrics metrics(font);
    const JobStop reasons[] = {JobStop::RetractNotConfirmed, JobStop::LiftNotConfirmed,
                               JobStop::Restarted, JobStop::NotAnswering, JobStop::NotFinished};
    for (const JobStop why : reasons) {
        const QString text = jobStopText(why, 9999, 9999);
        SCOPED_TRACE(text.toStdString());
        EXPECT_LE(metrics.horizontalAdvance(text), 378 - 2 * 3);
        EXPECT_TRUE(text.endsWith(QStringLiteral("JOB STOPPED")));
        EXPECT_TRUE(jobStopLog(why, 7).startsWith(QStringLiteral("Job stopped: ")));
        // And what the operator does next, for the log's last line.
        EXPECT_TRUE(jobStopAdvice(why).startsWith(QStringLiteral("Next: ")));
        EXPECT_TRUE(jobStopAdvice(why).endsWith(
            QStringLiteral("; the next job asks for the origin again")));
    }
    EXPECT_EQ(jobStopText(JobStop::RetractNotConfirmed, 12, 345),
              QStringLiteral("NO RETRACT AT 12/345 - JOB STOPPED"));
    for (const QString& own : {QStringLiteral("<<<<< JOB STOPPED >>>>>"),
                               QStringLiteral("CONTROLLER RESTARTED"),
                               QStringLiteral("CNC DOES NOT MOVE - WAITING")})
        EXPECT_LE(metrics.horizontalAdvance(own), 378 - 2 * 3) << own.toStdString();
}

TEST(JobDisplay, UnconfirmedHolesInOneLine) {
    EXPECT_EQ(unconfirmedHolesLog({5, 9, 12}), QStringLiteral("Not confirmed: 3 holes: 5, 9, 12"));
    EXPECT_EQ(unconfirmedHolesLog({4}), QStringLiteral("Not confirmed: 1 hole: 4"));
}

// The upper panel of a job that left holes unconfirmed (378 px, no frame),
// with as many holes as a board has.
TEST(JobDisplay, JobEndedWithHolesNotConfirmed) {
    EXPECT_EQ(jobEndedUnconfirmedText(3), QStringLiteral("Job ended: 3 holes not confirmed"));
    EXPECT_EQ(jobEndedUnconfirmedText(1), QStringLiteral("Job ended: 1 hole not confirmed"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(jobEndedUnconfirmedText(9999)), 378);
}

// The words of a job of several sizes: the bit asked for, the end of a size
// with others left, the drill put back to its height, and the upper panel
// (378 px) holding each with the largest numbers a board has.
TEST(JobDisplay, BitChangeTexts) {
    EXPECT_EQ(jobPromptTexts(JobPrompt::ChangeBit, {0.8L, 23}).instruction,
              QString::fromUtf8("Change Drill to Ø0.80 (23 holes)!"));
    EXPECT_EQ(jobPromptTexts(JobPrompt::ChangeBit, {3.2L, 1}).click,
              QStringLiteral("Click HERE when finished!"));
    EXPECT_EQ(jobPromptTexts(JobPrompt::TouchBit).instruction,
              QStringLiteral("Adjust Z: Drill-Tip onto the Board!"));
    EXPECT_EQ(sizeDoneText(0.8L, 107, 2), QString::fromUtf8("Ø0.80 done: 107 holes of 2 sizes left"));
    EXPECT_EQ(sizeDoneText(1.0L, 1, 1), QString::fromUtf8("Ø1.00 done: 1 hole of 1 size left"));
    EXPECT_EQ(sizeDoneText(0, 12, 1), QStringLiteral("Job ended: 12 holes left"));
    EXPECT_EQ(zBackLog(2), QStringLiteral("Z back to the drilling height: it was 2.00 mm higher"));
    EXPECT_EQ(zBackLog(-0.5L), QStringLiteral("Z back to the drilling height: it was 0.50 mm lower"));
    EXPECT_EQ(zBackLog(5, true), QStringLiteral("Z back to the idle height: it was 5.00 mm higher"));
    const BitByBitOffer offer = bitByBitOffer({{0.8L, 2}, {1.0L, 1}});
    EXPECT_TRUE(offer.question.startsWith(
        QString::fromUtf8("This board has 2 drill sizes to drill (Ø0.80: 2 holes, Ø1.00: 1 hole).")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    const QFontMetrics metrics(font);
    for (const QString& text : {jobPromptTexts(JobPrompt::ChangeBit, {10.25L, 9999}).instruction,
                                jobPromptTexts(JobPrompt::TouchBit).instruction,
                                sizeDoneText(10.25L, 9999, 20)})
        EXPECT_LE(metrics.horizontalAdvance(text), 378) << text.toStdString();
}

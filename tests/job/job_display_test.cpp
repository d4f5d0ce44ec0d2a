// The alignment read-out and the time of a job.
#include <gtest/gtest.h>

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

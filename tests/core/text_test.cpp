// Numbers written with a fixed count of decimals: every finite value in full,
// whatever its size, and the move line built from them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/text.h"
#include "machine/grbl_protocol.h"

using namespace qv;

namespace {

// The C library's %.*Lf, which writes the exact binary value in full: an
// independent reference for the large values.
std::string printfFixed(Real v, int decimals) {
    const int n = std::snprintf(nullptr, 0, "%.*Lf", decimals, v);
    std::string s(size_t(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), "%.*Lf", decimals, v);
    s.resize(size_t(n));
    return s;
}

}  // namespace

TEST(FormatFixed, ExactTexts) {
    const struct {
        Real value;
        int decimals;
        const char* text;
    } cases[] = {
        {12.3456L, 3, "12.346"},
        {0.5L, 3, "0.500"},
        {0, 3, "0.000"},
        {-4, 3, "-4.000"},
        {-150.25L, 3, "-150.250"},
        {-0.0L, 3, "-0.000"},      // negative zero keeps its sign, as printf writes it
        {-0x1p-11L, 3, "-0.000"},  // so does one that rounds to zero (-0.00048828125)
        {-0x1p-10L, 3, "-0.001"},  // one that does not keeps its sign (-0.0009765625)
        {0x1p-10L, 3, "0.001"},
        {-0.004L, 2, "-0.00"},
        {-0.74L, 2, "-0.74"},
        {1e6L, 3, "1000000.000"},
        {-123456789.0625L, 3, "-123456789.062"},  // an exact half goes to even
        {0x1p200L, 3, "1606938044258990275541962092341162602522202993782792835301376.000"},
        {-0x1p200L, 0, "-1606938044258990275541962092341162602522202993782792835301376"},
        {std::numeric_limits<Real>::infinity(), 3, "inf"},
        {-std::numeric_limits<Real>::infinity(), 3, "-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFixed(c.value, c.decimals).toStdString(), c.text)
            << "value " << printfFixed(c.value, 10) << " decimals " << c.decimals;
}

// Around 1e124 and beyond, up to the largest finite value (4933 digits before
// the point), every value is written whole, exactly as the C library does.
TEST(FormatFixed, HugeValuesInFull) {
    const Real cases[] = {1e100L,  9.99e123L, 1e124L,  1.5e124L, -1e124L,  1e300L,
                          -1e308L, 1e1000L,   1e4000L, LDBL_MAX, -LDBL_MAX};
    for (const Real v : cases) {
        const std::string expected = printfFixed(v, 3);
        const std::string text = formatFixed(v, 3).toStdString();
        EXPECT_EQ(text, expected);
        EXPECT_FALSE(text.empty());
    }
    EXPECT_EQ(formatFixed(LDBL_MAX, 3).size(), 4933 + 4);
    EXPECT_EQ(formatFixed(-LDBL_MAX, 3).size(), 4933 + 5);
}

// The move line with a coordinate far off the board names it whole, so that
// the controller refuses the line instead of reading "X" with no number.
TEST(FormatFixed, MoveLineCarriesHugeCoordinatesWhole) {
    const QString line = moveCommand("F400", 1e124L, 5);
    EXPECT_EQ(line.toStdString(), "G90F400G0X" + printfFixed(1e124L, 3) + "Y5.000");
    EXPECT_TRUE(line.startsWith("G90F400G0X1000000"));
    EXPECT_EQ(moveCommand("F400", -0.0L, -1e130L).toStdString(),
              "G90F400G0X-0.000Y" + printfFixed(-1e130L, 3));
}

// The name on the status panels: what follows the last separator, slash or
// backslash, whichever comes last, upper-cased (a to z only).
TEST(ShownFileName, LastPartUpperCased) {
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/user/boards/small_board.drl", "SMALL_BOARD.DRL"},
        {"board.drl", "BOARD.DRL"},
        {"D:\\Jobs\\Rev2\\Main board.DRL", "MAIN BOARD.DRL"},
        {"/mnt/share/D:\\Jobs\\b.drl", "B.DRL"},   // the backslash comes last
        {"D:\\Jobs\\boards/rev3/c.drl", "C.DRL"},  // the slash comes last
        {"/home/user/boards/", ""},                // no name after the last separator
        {"/", ""},
        {"", ""},
        {"/tmp/\xc3\xa4rger-\xc3\xa9.drl", "\xc3\xa4RGER-\xc3\xa9.DRL"},  // only a to z change
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownFileName(QString::fromUtf8(c.path)).toStdString(), c.shown) << c.path;
}

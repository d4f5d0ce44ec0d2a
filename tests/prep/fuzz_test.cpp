// Damaged drill files: the real CAD files, mutated at random but the same way
// on every run, go through the reader, the plan and the writer. Whatever the
// damage, nothing crashes, every hole is a finite position of a known tool,
// and what is written loads in the controller exactly as planned.
#include <gtest/gtest.h>

#include <QBuffer>
#include <cmath>
#include <random>

#include "prep/output.h"
#include "prep/plan.h"
#include "prep/report.h"
#include "prep_support.h"

using namespace qv;
using namespace qv::prep;
using namespace qv::prep::test;

namespace {

const char* const kFiles[] = {
    "arduino-uno.drd", "BusPirate-v3.6a-SSOP.drd", "clockblock.drl", "mchck.drl",
    "core.TXT",        "pic18f14k50.txt",          "mixtape.txt"};

// Characters that mean something in a drill file, so mutations reach deep.
const std::string kAlphabet = "XYTGMCRIJA0123456789.-+;%,\r\n ,FS85015";

std::string mutate(std::string text, std::mt19937& rng) {
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n ? n - 1 : 0)(rng);
    };
    const int edits = 1 + int(pick(4));
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const std::size_t at = pick(text.size());
        switch (pick(7)) {
            case 0:
                text.erase(at, 1 + pick(3));
                break;
            case 1:
                text.insert(at, 1, kAlphabet[pick(kAlphabet.size())]);
                break;
            case 2:
                text[at] = kAlphabet[pick(kAlphabet.size())];
                break;
            case 3:  // a line again, somewhere else
            {
                const std::size_t end = text.find('\n', at);
                const std::string line =
                    text.substr(at, end == std::string::npos ? 20 : end - at + 1);
                text.insert(pick(text.size()), line);
                break;
            }
            case 4:
                text.resize(at);  // cut short
                break;
            case 5:
                text[at] = char(pick(256));  // any byte at all
                break;
            default:  // a long run of digits
                text.insert(at, std::string(1 + pick(30), char('0' + pick(10))));
        }
    }
    return text;
}

}  // namespace

TEST(PrepFuzz, DamagedFilesNeverBreakTheReaderOrTheOutput) {
    std::mt19937 rng(20240611);
    int read = 0, refused = 0;
    for (const char* name : kFiles) {
        const std::string original = readText(dataFile(name));
        ASSERT_FALSE(original.empty()) << name;
        for (int round = 0; round < 150; ++round) {
            const std::string text = mutate(original, rng);
            ReadOptions ro;
            ro.slotMode = round % 2 ? SlotMode::Ends : SlotMode::Skip;
            const DrillReading r = readDrillFile(text, ro);
            if (!r.error.empty()) {
                ++refused;
                EXPECT_TRUE(r.holes.empty() || r.error.rfind("cannot tell", 0) == 0);
                continue;
            }
            ++read;
            ASSERT_FALSE(r.holes.empty());
            for (const Hole& h : r.holes) {
                ASSERT_TRUE(std::isfinite(h.x) && std::isfinite(h.y)) << name << " " << round;
                ASSERT_NE(r.tool(h.tool), nullptr);
            }
            // A repeat code can blow a file up to tens of thousands of holes:
            // reading them is covered above, planning them is the benchmark's.
            if (r.holes.size() > 3000) continue;
            PlanOptions po;
            po.perTool = round % 3 == 0;
            po.shortest = round % 4 == 0;
            po.originLowerLeft = round % 5 == 0;
            po.mirror = round % 7 == 0 ? Mirror::X : Mirror::None;
            const Plan plan = makePlan(r, po);
            std::size_t planned = 0;
            for (const Job& job : plan.jobs) {
                planned += job.holes.size();
                // What the controller reads back is what was planned, to the thousandth.
                const std::string written = drillFileText(job, r, plan, name);
                QByteArray bytes = QByteArray::fromStdString(written);
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::ReadOnly);
                const std::vector<TDrillPoint> loaded = controllerHoles(buffer);
                ASSERT_EQ(loaded.size(), job.holes.size()) << name << " " << round;
                for (std::size_t i = 0; i < loaded.size(); ++i) {
                    ASSERT_EQ(loaded[i].X, thousandths(job.holes[i].x) / 1000.0L);
                    ASSERT_EQ(loaded[i].Y, thousandths(job.holes[i].y) / 1000.0L);
                }
            }
            EXPECT_EQ(planned + std::size_t(plan.duplicatesDropped), r.holes.size());
            EXPECT_FALSE(summaryText(name, r, plan).empty());
        }
    }
    // The mutations must leave most files readable, or the test would only
    // ever see the error path.
    EXPECT_GT(read, refused);
}

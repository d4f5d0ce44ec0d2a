// The real program in a real X session, driven by real X11 input, against the
// simulated machine on a pseudo-terminal. Only this shows how the window
// system and Qt deliver input: a widget that grabbed the mouse on a press gets
// no leave event until the release, a quick second press arrives as a double
// click, and the window becomes active only when the window system says so.
//
// Everything is watched from outside the program: the lines the machine
// received (grblsim's log), where the machine stands (grblsim's state file)
// and the pixels on the screen. Places on the screen follow from the window's
// fixed layout.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/stat.h>

#include <cmath>
#include <iostream>
#include <optional>
#include <vector>

#include "desktop.h"
#include "ui/marker_check.h"

using namespace qv;
using namespace qv::test;
using namespace qv::x11;

namespace {

const QString kCaption = QStringLiteral("QUORVANDEL v0\\.1     CNC-1610 PCB-DRILL CONTROLLER");
const QString kMessageBoxTitle = QStringLiteral("Quorvandel");
const QString kFileDialogTitle = QStringLiteral("Open");

// Under AddressSanitizer the program starts and runs several times slower.
constexpr Ms kStartLimit(60000);
constexpr Ms kActLimit(30000);

// --- the window's layout, in its client area ---------------------------------

// A control in a group box sits below the box's caption line: 2 px right and
// 17 px down of the box's corner, plus its own place.
QRect inGroup(QPoint group, QRect child) {
    return child.translated(group + QPoint(2, 17));
}

const QRect kFileButton(24, 408, 83, 25);
const QPoint kBoard(10 + 6, 8 + 9);  // Platine in Panel1
const QPoint kFormBackground(4, 300);

const QPoint kJogGroup(535, 377);
const QRect kJogXUp = inGroup(kJogGroup, {121, 89, 39, 49});
const QRect kJogXDn = inGroup(kJogGroup, {16, 88, 42, 49});
const QRect kJogYUp = inGroup(kJogGroup, {64, 40, 47, 41});
const QRect kJogYDn = inGroup(kJogGroup, {65, 145, 49, 40});
const QRect kJogZUp = inGroup(kJogGroup, {189, 64, 47, 41});
const QRect kJogZDn = inGroup(kJogGroup, {189, 120, 49, 41});
const QRect kDrillMotor = inGroup(kJogGroup, {65, 88, 47, 50});
const QRect kStep1mm = inGroup(kJogGroup, {55, 8, 36, 17});
const QRect kStep10mm = inGroup(kJogGroup, {135, 8, 42, 17});
const QRect kStep50mm = inGroup(kJogGroup, {183, 8, 48, 17});

const QRect kLamp = inGroup({16, 440}, {71, 0, 18, 13});

const QPoint kMachineGroup(132, 480);
const QRect kPanel2 = inGroup(kMachineGroup, {15, 5, 360, 30});
const QRect kAutoCorrect = QRect(8, 8, 105, 19).translated(kPanel2.topLeft());
const QRect kAngleLabel = QRect(128, 9, 61, 15).translated(kPanel2.topLeft());
const QRect kSizeLabel = QRect(232, 9, 53, 15).translated(kPanel2.topLeft());
const QRect kSizeLamp = QRect(335, 10, 17, 12).translated(kPanel2.topLeft());
const QRect kRunPanel = inGroup(kMachineGroup, {16, 48, 93, 40});
const QRect kRunButton = QRect(8, 7, 78, 25).translated(kRunPanel.topLeft());
const QRect kStopPanel = inGroup(kMachineGroup, {280, 47, 95, 41});
const QRect kStopButton = QRect(8, 7, 80, 25).translated(kStopPanel.topLeft());

const QPoint kStatusGroup(132, 392);
const QRect kStatus1 = inGroup(kStatusGroup, {8, 0, 378, 32});
const QRect kStatus2 = inGroup(kStatusGroup, {8, 36, 378, 29});
// Inside the panels' borders, left of any centred text: their background.
const QPoint kStatus1Background = kStatus1.topLeft() + QPoint(6, 16);
const QPoint kStatus2Background = kStatus2.topLeft() + QPoint(6, 14);

const QRect kDrillList = inGroup({536, 304}, {10, 0, 80, 48});
const QPoint kFirstEntry = kDrillList.topLeft() + QPoint(20, 8);

// A radio button is clicked on its round indicator.
QPoint indicator(const QRect& radio) {
    return radio.topLeft() + QPoint(7, radio.height() / 2);
}

// --- the board --------------------------------------------------------------

// Holes on whole multiples of 2.54 mm fall on whole pixels at the small-board
// scale (12 px per 2.54 mm): px = X / 2.54 * 12 + 4, py = 351 - Y / 2.54 * 12.
// The third lies farther than 10 mm from the origin: the reference hole.
const char* const kBoardFile = "X2.54Y2.54\r\nX5.08Y5.08\r\nX12.7Y5.08\r\n";
const QPoint kHoles[3] = {kBoard + QPoint(16, 339), kBoard + QPoint(28, 327),
                          kBoard + QPoint(64, 327)};

// --- what the screen shows ---------------------------------------------------

TColor colourAt(const QImage& shot, QPoint p) {
    return pixelColor(shot, p.x(), p.y());
}

// Pixels of `area` that clearly differ from the background (the text's ink).
int inkIn(const QImage& shot, const QRect& area, TColor background) {
    const QColor bg = QColor::fromRgb(toRgb(background));
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += std::abs(c.red() - bg.red()) > 48 || std::abs(c.green() - bg.green()) > 48 ||
                 std::abs(c.blue() - bg.blue()) > 48;
        }
    return n;
}

// The rightmost column of `area` with ink, or -1.
int rightmostInk(const QImage& shot, const QRect& area, TColor background) {
    for (int x = area.right(); x >= area.left(); --x)
        if (inkIn(shot, QRect(x, area.top(), 1, area.height()), background) > 0) return x;
    return -1;
}

// --- the machine ------------------------------------------------------------

struct MachineState {
    QString state;
    double x = 0, y = 0, z = 0;
    bool operator==(const MachineState&) const = default;
};

struct Move {
    double x = 0, y = 0;
};

// While the machine moves the state file is rewritten every 10 ms: at the
// 500 mm/min rapid rate it may lag the machine by this much.
constexpr double kStateLagMm = 0.1;
constexpr double kJogStepMm = 1.0;

class RealWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QString why;
        if (!desktop.start(&why))
            GTEST_SKIP() << "\n*** NO X SERVER: the real-window tests did NOT run: "
                         << why.toStdString() << " ***";
        ASSERT_NO_FATAL_FAILURE(startMachine());
        ASSERT_NO_FATAL_FAILURE(
            writeFile(dir.filePath("QUORVANDEL.SET"),
                      ";Settings for the CNC-PCB-Drill\r\n;CNC is connected to Port:\r\nCOMport=" +
                          link.toUtf8() + "\r\n"));
    }

    void TearDown() override {
        if (HasFailure()) {
            QFile out(dir.filePath("program.out"));
            if (out.open(QIODevice::ReadOnly))
                std::cerr << "--- the program's output:\n"
                          << out.readAll().right(4000).toStdString();
            std::cerr << "--- the machine received (without status polls):\n"
                      << received().join('\n').right(3000).toStdString() << "\n";
        }
        endProcess(program);
        endProcess(sim);
    }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // grblsim on a pseudo-terminal in the test's folder; its rapid rate is the
    // default 500 mm/min unless `options` say otherwise.
    void startMachine(const QStringList& options = {}) {
        sim.start(QStringLiteral(GRBLSIM_PATH),
                  QStringList{"--link", link, "--log", logPath, "--state-file", statePath} +
                      options);
        ASSERT_TRUE(sim.waitForStarted(10000));
        QByteArray out;
        ASSERT_TRUE(waitFor(
            [&] {
                sim.waitForReadyRead(20);
                out += sim.readAllStandardOutput();
                return out.contains('\n');
            },
            Ms(10000)));
        ASSERT_TRUE(QFileInfo(link).isSymLink());
    }

    // Another machine on the same port, before the program starts: one that
    // moves slower, or one that will restart by itself.
    void restartMachine(const QStringList& options) {
        endProcess(sim);
        QFile::remove(logPath);
        QFile::remove(statePath);
        ASSERT_NO_FATAL_FAILURE(startMachine(options));
    }

    // The program in the test's folder (its QUORVANDEL.SET names the machine's
    // port), up to its visible window. Nothing activates the window yet.
    void startProgram() {
        QProcessEnvironment env = desktop.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The file dialog keeps its history; not in the home folder.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath("config"));
        QDir(dir.path()).mkdir("run");
        QFile::setPermissions(dir.filePath("run"), QFileDevice::ReadOwner |
                                                       QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath("run"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.path());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setStandardOutputFile(dir.filePath("program.out"));
        program.start(QStringLiteral(QUORVANDEL_PATH), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        window = desktop.findWindow(kCaption, kStartLimit);
        ASSERT_NE(window, 0u) << "the main window did not show";
        const QByteArray geo =
            desktop.xdotool({"getwindowgeometry", "--shell", QString::number(window)});
        QRect r;
        for (const QByteArray& line : geo.split('\n')) {
            const int v = line.mid(line.indexOf('=') + 1).toInt();
            if (line.startsWith("X=")) r.moveLeft(v);
            if (line.startsWith("Y=")) r.moveTop(v);
            if (line.startsWith("WIDTH=")) r.setWidth(v);
            if (line.startsWith("HEIGHT=")) r.setHeight(v);
        }
        ASSERT_EQ(r.size(), QSize(799, 600)) << geo.toStdString();
        origin = r.topLeft();
    }

    // Focus, as a window manager gives it to a window that opens.
    void activate(unsigned long w) { xdo({"windowfocus", "--sync", QString::number(w)}); }

    // The program up and connected: the jog panel turned ready.
    void startConnected() {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        activate(window);
        ASSERT_TRUE(
            waitFor([&] { return colourAt(shot(), kJogXUp.center()) == clWhite; }, kActLimit))
            << "the program did not connect to the machine";
    }

    // FILE, the path typed into the dialog's file name, Enter.
    void chooseInFileDialog(const QString& path) {
        click(kFileButton.center());
        const unsigned long dialog = desktop.findWindow(kFileDialogTitle, kActLimit);
        ASSERT_NE(dialog, 0u) << "no file dialog";
        activate(dialog);
        xdo({"type", "--delay", "20", path});
        xdo({"key", "Return"});
        ASSERT_TRUE(
            waitFor([&] { return desktop.visibleWindow(kFileDialogTitle) == 0; }, Ms(15000)))
            << "the file dialog did not close";
    }

    void loadBoard() {
        ASSERT_NO_FATAL_FAILURE(writeFile(dir.filePath("board.drl"), kBoardFile));
        ASSERT_NO_FATAL_FAILURE(chooseInFileDialog(dir.filePath("board.drl")));
        // The centre of a hole's cross is black on the olive board.
        ASSERT_TRUE(waitFor([&] { return colourAt(shot(), kHoles[0]) == clBlack; }, kActLimit))
            << "the board shows no hole";
    }

    // --- input ---
    // xdotool, which must do what it was asked.
    void xdo(const QStringList& args) {
        bool ok = false;
        desktop.xdotool(args, Ms(15000), &ok);
        EXPECT_TRUE(ok) << "xdotool " << args.join(' ').toStdString();
    }
    QStringList at(QPoint p) const {
        return {"mousemove", QString::number(origin.x() + p.x()),
                QString::number(origin.y() + p.y())};
    }
    void moveTo(QPoint p) { xdo(at(p)); }
    void click(QPoint p, int button = 1) {
        xdo(at(p) + QStringList{"click", QString::number(button)});
    }
    // Two presses well inside the double-click time.
    void doubleClick(QPoint p, int button) {
        xdo(at(p) +
            QStringList{"click", "--repeat", "2", "--delay", "80", QString::number(button)});
    }
    void press(int button) { xdo({"mousedown", QString::number(button)}); }
    void release(int button) { xdo({"mouseup", QString::number(button)}); }

    // --- what is seen from outside ---
    QImage shot() const { return desktop.screenshot().copy(QRect(origin, QSize(799, 600))); }

    QStringList received() const {
        QFile f(logPath);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.isEmpty() && l != "[?]") lines << QString::fromLatin1(l);
        return lines;
    }

    std::vector<Move> movesSent() const {
        static const QRegularExpression move(
            QStringLiteral("^G90.*G0X(-?[0-9]+\\.[0-9]+)Y(-?[0-9]+\\.[0-9]+)$"));
        std::vector<Move> moves;
        for (const QString& line : received()) {
            const auto m = move.match(line);
            if (m.hasMatch()) moves.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
        }
        return moves;
    }

    std::optional<MachineState> machine() const {
        QFile f(statePath);
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        static const QRegularExpression re(
            QStringLiteral("^(\\S+) MPos:(-?[0-9.]+),(-?[0-9.]+),(-?[0-9.]+)$"));
        const auto m = re.match(QString::fromLatin1(f.readAll().trimmed()));
        if (!m.hasMatch()) return std::nullopt;
        return MachineState{m.captured(1), m.captured(2).toDouble(), m.captured(3).toDouble(),
                            m.captured(4).toDouble()};
    }

    // The machine idle at one place, and no new move sent, for half a second.
    bool machineStands(Ms limit) const {
        std::optional<MachineState> last;
        std::size_t lastMoves = 0;
        int same = 0;
        return waitFor(
            [&] {
                const auto s = machine();
                const std::size_t n = movesSent().size();
                same = s && s->state == "Idle" && s == last && n == lastMoves ? same + 1 : 0;
                last = s;
                lastMoves = n;
                return same >= 5;
            },
            limit, Ms(100));
    }

    QTemporaryDir dir;
    QString link = dir.filePath("port");
    QString logPath = dir.filePath("grblsim.log");
    QString statePath = dir.filePath("machine.state");
    Desktop desktop;
    QProcess sim;
    QProcess program;
    unsigned long window = 0;
    QPoint origin;
};

}  // namespace

// --- start-up -----------------------------------------------------------------

// Under a window manager the window is activated as it opens; the start-up
// (settings, port list, automatic connection) belongs to that moment and not
// before it.
TEST_F(RealWindow, ConnectsOnlyOnceTheWindowSystemActivatesTheWindow) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    pause(Ms(1500));
    EXPECT_EQ(received(), QStringList{}) << "the machine was spoken to before activation";
    EXPECT_EQ(colourAt(shot(), kLamp.center()), clRed);

    activate(window);
    EXPECT_TRUE(waitFor([&] { return received().size() >= 3; }, kActLimit));
    EXPECT_TRUE(waitFor([&] { return colourAt(shot(), kLamp.center()) == clLime; }, kActLimit));
    EXPECT_EQ(received(), (QStringList{"[RESET]", "$X", "G21F200M5"}));
}

// --- the continuous jog ---------------------------------------------------------

// Right button held on X+, then the pointer dragged off the arrow with the
// button still down: the jog ends there. Qt sends the grabbing arrow no leave
// event until the release, so only real input shows whether it does.
TEST_F(RealWindow, ContinuousJogEndsWhenThePointerLeavesTheArrow) {
    ASSERT_NO_FATAL_FAILURE(startConnected());
    click(indicator(kStep1mm));
    moveTo(kJogXUp.center());
    press(3);
    pause(Ms(1000));
    moveTo(kJogXUp.center() + QPoint(40, 0));  // beside the arrow, inside the jog panel
    const std::size_t sentWhenLeft = movesSent().size();
    const std::optional<MachineState> whenLeft = machine();
    ASSERT_GE(sentWhenLeft, 3u) << "the jog did not stream moves while the button was held";
    ASSERT_TRUE(whenLeft);

    pause(Ms(1500));
    // One move may have been on its way when the pointer left.
    EXPECT_LE(movesSent().size(), sentWhenLeft + 1) << "moves went out after the pointer left";
    EXPECT_EQ(colourAt(shot(), kJogXUp.center()), clWhite) << "the arrow still shows a move";
    EXPECT_TRUE(machineStands(Ms(10000))) << "the machine does not come to rest";
    const std::optional<MachineState> stood = machine();
    ASSERT_TRUE(stood);
    EXPECT_LE(stood->x - whenLeft->x, 2 * kJogStepMm + kStateLagMm)
        << "the machine ran on from X" << whenLeft->x << " to X" << stood->x;
    release(3);
}

// Right button held on X+ for 4 s and released over it: the machine stands
// within two steps of where it was at the release, and the program's idea of
// the position is the machine's.
TEST_F(RealWindow, ContinuousJogStopsWhereTheButtonIsReleased) {
    ASSERT_NO_FATAL_FAILURE(startConnected());
    click(indicator(kStep1mm));
    moveTo(kJogXUp.center());
    press(3);
    pause(Ms(4000));
    release(3);
    const std::optional<MachineState> atRelease = machine();
    ASSERT_TRUE(atRelease);

    ASSERT_TRUE(machineStands(Ms(20000))) << "the machine does not come to rest";
    const MachineState stood = *machine();
    const std::vector<Move> moves = movesSent();
    ASSERT_GE(moves.size(), 10u);
    EXPECT_EQ(moves.front().x, kJogStepMm);  // the stream moves in 1 mm steps
    EXPECT_LE(stood.x - atRelease->x, 2 * kJogStepMm + kStateLagMm)
        << "the machine ran on from X" << atRelease->x << " to X" << stood.x;
    EXPECT_DOUBLE_EQ(moves.back().x, stood.x) << "the last move sent is not where the machine is";
    EXPECT_DOUBLE_EQ(moves.back().y, stood.y);

    // Where the program believes the machine is shows in its next step: a
    // single 1 mm step (left click) must go 1 mm on from where it stands.
    click(kJogXUp.center(), 1);
    ASSERT_TRUE(waitFor([&] { return movesSent().size() > moves.size(); }, kActLimit));
    ASSERT_TRUE(machineStands(Ms(20000)));
    EXPECT_DOUBLE_EQ(movesSent().back().x, stood.x + kJogStepMm);
    EXPECT_DOUBLE_EQ(machine()->x, stood.x + kJogStepMm);
}

// A quick right click starts the continuous jog too, and its release may come
// before the stream has sent its first move: however short the press, the
// release ends the jog. The click makes its one step (or two, when the stream
// got going before the release) and the machine stands, not running on.
TEST_F(RealWindow, QuickRightClickOnAnArrowEndsTheContinuousJog) {
    ASSERT_NO_FATAL_FAILURE(startConnected());
    click(indicator(kStep1mm));
    moveTo(kJogXUp.center());
    pause(Ms(300));
    for (const int pressMs : {0, 30, 60}) {
        SCOPED_TRACE("right button held " + std::to_string(pressMs) + " ms");
        const std::size_t before = movesSent().size();
        const std::optional<MachineState> from = machine();
        ASSERT_TRUE(from);
        // One xdotool run: its sleep, not the start of another tool, is the
        // time the button is down.
        if (pressMs == 0)
            xdo({"click", "3"});
        else
            xdo({"mousedown", "3", "sleep", QString::number(pressMs / 1000.0), "mouseup", "3"});
        pause(Ms(2000));
        ASSERT_TRUE(machineStands(Ms(5000))) << "the machine does not come to rest";
        const MachineState stood = *machine();
        const std::vector<Move> moves = movesSent();
        const std::size_t made = moves.size() - before;
        EXPECT_GE(made, 1u) << "the click made no step";
        EXPECT_LE(made, 2u) << "the jog went on after the release";
        for (std::size_t k = 0; k < made; ++k) {
            EXPECT_DOUBLE_EQ(moves[before + k].x, from->x + double(k + 1) * kJogStepMm);
            EXPECT_DOUBLE_EQ(moves[before + k].y, from->y);
        }
        EXPECT_DOUBLE_EQ(stood.x, from->x + double(made) * kJogStepMm);
        EXPECT_EQ(colourAt(shot(), kJogXUp.center()), clWhite) << "the arrow still shows a move";

        pause(Ms(1000));
        EXPECT_EQ(movesSent().size(), moves.size()) << "moves went out long after the release";
        EXPECT_EQ(machine(), stood) << "the machine moved on";
    }
}

// A 50 mm step is under way when the machine is unplugged: the wait for it
// ends with the port, and the panel does not look usable without a machine.
TEST_F(RealWindow, PortLostDuringAJogStepEndsTheWaitAndDisablesThePanel) {
    ASSERT_NO_FATAL_FAILURE(startConnected());
    click(indicator(kStep50mm));
    click(kJogXUp.center(), 1);
    ASSERT_TRUE(waitFor([&] { return machine() && machine()->state == "Run"; }, kActLimit));
    ASSERT_TRUE(waitFor([&] { return colourAt(shot(), kJogXUp.center()) == clYellow; }, kActLimit));

    ::kill(static_cast<pid_t>(sim.processId()), SIGUSR1);  // gone, like a pulled cable
    ASSERT_TRUE(sim.waitForFinished(10000));

    // The port watch looks every 2 s; the 300 polls of a wait would take 30 s.
    // The wait ends with the port at once, the panel goes off at the watch's
    // next look: wait for both.
    const QPoint runPanel = kRunPanel.topLeft() + QPoint(3, 3);
    const auto panelOff = [&](const QImage& s) {
        const TColor form = colourAt(s, kFormBackground);
        for (const QRect& shape :
             {kJogXUp, kJogXDn, kJogYUp, kJogYDn, kJogZUp, kJogZDn, kDrillMotor})
            if (colourAt(s, shape.center()) != form) return false;
        return true;
    };
    waitFor(
        [&] {
            const QImage s = shot();
            return colourAt(s, runPanel) != clYellow && panelOff(s);
        },
        Ms(10000));
    const QImage s = shot();
    EXPECT_NE(colourAt(s, kJogXUp.center()), clYellow) << "the arrow still shows its move";
    EXPECT_NE(colourAt(s, runPanel), clYellow)
        << "the RUN panel still shows a wait for the machine";
    const TColor form = colourAt(s, kFormBackground);
    for (const QRect& shape : {kJogXUp, kJogXDn, kJogYUp, kJogYDn, kJogZUp, kJogZDn, kDrillMotor})
        EXPECT_EQ(colourAt(s, shape.center()), form)
            << "a jog control at " << shape.x() << "," << shape.y() << " looks usable";
    EXPECT_EQ(colourAt(s, kLamp.center()), clRed);
}

// With the 50 mm step, a second click on X+ while its step runs (the arrow
// yellow) is refused, with either button: the machine goes 50 mm, not 100 or
// more. A click on another, white arrow meanwhile is carried out in its turn,
// from where the step ended.
TEST_F(RealWindow, SecondClickOnTheRunningArrowIsRefused) {
    ASSERT_NO_FATAL_FAILURE(startConnected());
    click(indicator(kStep50mm));
    click(kJogXUp.center(), 1);
    ASSERT_TRUE(waitFor([&] { return machine() && machine()->state == "Run"; }, kActLimit));
    ASSERT_TRUE(waitFor([&] { return colourAt(shot(), kJogXUp.center()) == clYellow; }, kActLimit));
    // Each click well apart from the last, so that none is a double click.
    for (const int button : {1, 2, 3}) {
        pause(Ms(700));
        click(kJogXUp.center(), button);
    }
    pause(Ms(700));
    click(kJogYUp.center(), 1);
    ASSERT_EQ(machine()->state, "Run") << "the step ended before the clicks: nothing was tested";
    ASSERT_TRUE(waitFor([&] { return movesSent().size() >= 2; }, kActLimit))
        << "the click on Y+ was never carried out";
    ASSERT_TRUE(machineStands(kActLimit)) << "the machine does not come to rest";
    pause(Ms(1000));
    const std::vector<Move> moves = movesSent();
    ASSERT_EQ(moves.size(), 2u) << received().join(' ').toStdString();
    EXPECT_DOUBLE_EQ(moves[0].x, 50);
    EXPECT_DOUBLE_EQ(moves[0].y, 0);
    EXPECT_DOUBLE_EQ(moves[1].x, 50);
    EXPECT_DOUBLE_EQ(moves[1].y, -50);
    EXPECT_DOUBLE_EQ(machine()->x, 50);
    EXPECT_DOUBLE_EQ(machine()->y, -50);
    const QImage s = shot();
    EXPECT_EQ(colourAt(s, kJogXUp.center()), clWhite);
    EXPECT_EQ(colourAt(s, kJogYUp.center()), clWhite);
}

// The spindle button waits for the machine to stand before it switches the
// spindle on. STOP during that wait is an emergency stop: the spindle must not
// start once the machine stands after it, nor the button claim that it turns.
TEST_F(RealWindow, StopWhileTheSpindleButtonWaitsStartsNoSpindle) {
    // At 100 mm/min the 10 mm Z step takes 6 s: time for both presses.
    ASSERT_NO_FATAL_FAILURE(restartMachine({"--rapid", "100"}));
    ASSERT_NO_FATAL_FAILURE(startConnected());
    click(indicator(kStep10mm));
    click(kJogZDn.center());
    ASSERT_TRUE(waitFor(
        [&] {
            const auto m = machine();
            return m && m->state == "Run" && m->z < 0;
        },
        kActLimit))
        << "the Z step did not start";
    click(kDrillMotor.center());
    pause(Ms(300));
    const std::optional<MachineState> beforeStop = machine();
    ASSERT_TRUE(beforeStop && beforeStop->state == "Run")
        << "the Z step ended before STOP: the spindle button no longer waited";
    click(kStopButton.center());

    // The lines, and the soft resets between them: STOP resets once and
    // waits for the banner, resetting again only when it is late.
    const auto sent = [&] {
        QStringList out;
        for (const QString& l : received())
            if (out.isEmpty() || l != "[RESET]" || out.back() != "[RESET]") out << l;
        return out;
    };
    const QStringList connectAndStep{"[RESET]", "$X", "G21F200M5", "F100G91G0Z-10.00"};
    const QStringList stop{"[RESET]", "$X", "G21F200M5"};
    ASSERT_TRUE(
        waitFor([&] { return sent().size() >= connectAndStep.size() + stop.size(); }, kActLimit))
        << "STOP did not reset the machine";
    // The machine stands from here on: a spindle switch still waiting would
    // go out now.
    pause(Ms(3500));
    EXPECT_EQ(sent(), connectAndStep + stop);
    ASSERT_TRUE(machineStands(Ms(10000)));
    EXPECT_GT(machine()->z, -10.0) << "STOP did not break off the Z step";
    EXPECT_EQ(colourAt(shot(), kDrillMotor.center()), clWhite) << "the spindle button shows it on";

    // The button itself still works: a press now switches the spindle on.
    click(kDrillMotor.center());
    EXPECT_TRUE(waitFor([&] { return colourAt(shot(), kDrillMotor.center()) == clYellow; },
                        kActLimit));
    EXPECT_EQ(sent(), connectAndStep + stop + QStringList{"S1000M4"});
}

// --- the board and the drill list ------------------------------------------------

TEST_F(RealWindow, FileTypedIntoTheDialogShowsItsHoles) {
    ASSERT_NO_FATAL_FAILURE(startConnected());
    ASSERT_NO_FATAL_FAILURE(loadBoard());
    pause(Ms(300));
    const QImage s = shot();
    for (const QPoint& hole : kHoles)
        expectMarker(s, hole.x(), hole.y(), kCrossPicture, clYellow, clOlive);
}

// A FIFO blocks an open that waits for a writer: the program must say it is
// no drill file, and go on answering.
TEST_F(RealWindow, FifoTypedIntoTheDialogIsRefusedWithAMessage) {
    ASSERT_NO_FATAL_FAILURE(startConnected());
    const QString fifo = dir.filePath("pipe.drl");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(chooseInFileDialog(fifo));

    const unsigned long box = desktop.findWindow(kMessageBoxTitle, Ms(15000));
    ASSERT_NE(box, 0u) << "no message box: the program hangs on the FIFO";
    activate(box);
    xdo({"key", "Return"});
    EXPECT_TRUE(waitFor([&] { return desktop.visibleWindow(kMessageBoxTitle) == 0; }, Ms(10000)))
        << "Enter did not close the message box";
    // Still answering: FILE opens the dialog again, Escape closes it.
    click(kFileButton.center());
    const unsigned long dialog = desktop.findWindow(kFileDialogTitle, kActLimit);
    ASSERT_NE(dialog, 0u) << "the program no longer answers FILE";
    activate(dialog);
    xdo({"key", "Escape"});
    EXPECT_TRUE(waitFor([&] { return desktop.visibleWindow(kFileDialogTitle) == 0; }, Ms(10000)));
}

// Qt turns the second of two quick presses into a double click: a quick pair
// of right clicks must still be two toggles of "ignore", on the list and on
// the board, leaving the hole as it was.
TEST_F(RealWindow, QuickDoubleRightClickLeavesTheIgnoreFlagAsItWas) {
    ASSERT_NO_FATAL_FAILURE(startConnected());
    ASSERT_NO_FATAL_FAILURE(loadBoard());

    // The list: hole 1 chosen with the left button, ignored with one right
    // click (so the clicks do reach the list), then the quick pair on it.
    click(kFirstEntry, 1);
    pause(Ms(600));
    click(kFirstEntry, 3);
    pause(Ms(600));
    {
        SCOPED_TRACE("hole 1 after one right click on the list");
        expectMarker(shot(), kHoles[0].x(), kHoles[0].y(), kCrossBoxPicture, clBlack, clOlive);
    }
    doubleClick(kFirstEntry, 3);
    pause(Ms(600));
    {
        SCOPED_TRACE("hole 1 after a quick pair of right clicks on the list");
        expectMarker(shot(), kHoles[0].x(), kHoles[0].y(), kCrossBoxPicture, clBlack, clOlive);
    }

    // The board: the ring on hole 3, one right click, then the quick pair.
    moveTo(kHoles[2]);
    pause(Ms(300));
    click(kHoles[2], 3);
    pause(Ms(600));
    {
        SCOPED_TRACE("hole 3 after one right click on the board");
        expectMarker(shot(), kHoles[2].x(), kHoles[2].y(), kCrossBoxPicture, clBlack, clOlive);
    }
    doubleClick(kHoles[2], 3);
    pause(Ms(600));
    {
        SCOPED_TRACE("hole 3 after a quick pair of right clicks on the board");
        expectMarker(shot(), kHoles[2].x(), kHoles[2].y(), kCrossBoxPicture, clBlack, clOlive);
    }
}

// --- a job ----------------------------------------------------------------------

class RealWindowJob : public RealWindow {
  protected:
    bool promptShown() const {
        const QImage s = shot();
        return colourAt(s, kStatus2.topLeft() + QPoint(1, 14)) == clYellow &&
               colourAt(s, kStatus2.topLeft() + QPoint(6, 14)) == clSilver;
    }
    QImage status1() const { return shot().copy(kStatus1); }

    // RUN, and the first prompt ("Adjust Machine to Load-Position!").
    void runToFirstPrompt(bool autoCorrection = true) {
        ASSERT_NO_FATAL_FAILURE(startConnected());
        ASSERT_NO_FATAL_FAILURE(loadBoard());
        if (!autoCorrection) click(indicator(kAutoCorrect));  // it starts checked
        click(kRunButton.center());
        ASSERT_TRUE(waitFor([&] { return promptShown(); }, kActLimit)) << "no prompt after RUN";
    }

    // The operator clicks the prompt and waits for the next one, told by its
    // new instruction in the upper panel.
    void confirmAndWaitForNextPrompt() {
        const QImage before = status1();
        click(kStatus2.center());
        ASSERT_TRUE(waitFor([&] { return status1() != before && promptShown(); }, kActLimit))
            << "the next prompt did not come";
    }

    // Load position and origin confirmed, the spindle's question answered:
    // the drilling runs until the controller's fault stops the job, shown red.
    void drillUntilTheJobStops() {
        ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());  // load position -> origin
        ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());  // origin -> spindle running?
        click(kStatus2.center());                                // it runs: drilling
        ASSERT_TRUE(
            waitFor([&] { return colourAt(shot(), kStatus2Background) == clRed; }, kActLimit))
            << "the job did not stop";
    }
};

// During the reference adjustment the two read-outs must show their numbers:
// "AngleError= 0.00°" and "SizeError= 0.00%" reach well past the 61 and 53 px
// the captions were first laid out for.
TEST_F(RealWindowJob, AlignmentReadOutsShowTheirWholeText) {
    ASSERT_NO_FATAL_FAILURE(runToFirstPrompt());
    ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());  // load position -> origin
    click(kStatus2.center());                                // origin confirmed
    ASSERT_TRUE(waitFor([&] { return received().contains("G91F100G1Z-2.00"); }, kActLimit))
        << "the job did not go down to the reference hole";
    ASSERT_TRUE(waitFor([&] { return inkIn(shot(), kAngleLabel, clSilver) > 0; }, kActLimit))
        << "the adjustment shows no read-out";
    pause(Ms(300));

    const QImage s = shot();
    const QRect pastAngle(kAngleLabel.right() + 1, kAngleLabel.top(),
                          kSizeLabel.left() - 2 - kAngleLabel.right(), kAngleLabel.height());
    const QRect pastSize(kSizeLabel.right() + 1, kSizeLabel.top(),
                         kSizeLamp.left() - 2 - kSizeLabel.right(), kSizeLabel.height());
    EXPECT_GT(inkIn(s, kSizeLabel, clSilver), 0);
    EXPECT_GT(inkIn(s, pastAngle, clSilver), 0)
        << "\"AngleError= ...\" is cut off at the label's first width; its text ends at x="
        << rightmostInk(s, QRect(kAngleLabel.topLeft(), pastAngle.bottomRight()), clSilver)
        << ", the old box at x=" << kAngleLabel.right();
    EXPECT_GT(inkIn(s, pastSize, clSilver), 0)
        << "\"SizeError= ...\" is cut off at the label's first width; its text ends at x="
        << rightmostInk(s, QRect(kSizeLabel.topLeft(), pastSize.bottomRight()), clSilver)
        << ", the old box at x=" << kSizeLabel.right();
}

// --- the desktop's close request --------------------------------------------------

// Outside a job the close request is EXIT: the settings are saved, the
// program ends.
TEST_F(RealWindow, DesktopCloseOutsideAJobSavesAndEnds) {
    ASSERT_NO_FATAL_FAILURE(startConnected());
    ASSERT_TRUE(desktop.sendDeleteWindow(window));
    ASSERT_TRUE(program.waitForFinished(static_cast<int>(kActLimit.count())))
        << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    QFile f(dir.filePath("QUORVANDEL.SET"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines.size(), 32);  // 31 lines, each ended by CR LF
    EXPECT_TRUE(lines.contains("COMport=" + link.toUtf8() + "\r"));
    EXPECT_EQ(lines.value(lines.size() - 2), ";End Of File\r");
}

// During a job the close request is refused, as EXIT is: the program would
// otherwise leave the machine in the middle of its work.
TEST_F(RealWindowJob, DesktopCloseDuringAJobIsRefused) {
    ASSERT_NO_FATAL_FAILURE(runToFirstPrompt());
    QFile settings(dir.filePath("QUORVANDEL.SET"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray before = settings.readAll();
    settings.close();

    ASSERT_TRUE(desktop.sendDeleteWindow(window));
    pause(Ms(2000));  // EXIT would have ended the program after 0.6 s
    EXPECT_EQ(program.state(), QProcess::Running) << "the program ended during a job";
    // The title carries the job's time beside the caption.
    EXPECT_EQ(desktop.visibleWindow(kCaption + "     about [0-9]+:[0-9][0-9]:[0-9][0-9] for the job"),
              window);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), before);
    // The job goes on: the load position confirmed, the origin is asked for.
    confirmAndWaitForNextPrompt();
}

// The controller restarts by itself as the move to hole 2 comes in: the move
// is lost, and with it the work zero, so every further hole would be drilled
// off by the board's place on the machine. The job stops with no more motion,
// and both status panels say so in red.
TEST_F(RealWindowJob, ControllerRestartInTheJobStopsItWithoutAnotherMove) {
    // The lines the controller counts from its start: 2 at the connection,
    // RUN's 5 up to the spindle (no alignment), 4 for hole 1, then hole 2's move.
    const QStringList upToTheSpindle{"$X", "G21F200M5", "$X", "G21F200M5", "G91F200G1Z+2.00",
                                     "G92X0Y0Z0", "M3S750"};
    constexpr int kMoveOfHole2 = 12;
    ASSERT_NO_FATAL_FAILURE(
        restartMachine({"--reboot-on-line", QString::number(kMoveOfHole2)}));
    ASSERT_NO_FATAL_FAILURE(runToFirstPrompt(false));
    ASSERT_NO_FATAL_FAILURE(drillUntilTheJobStops());
    pause(Ms(3000));  // time for any further line to go out

    QStringList lines;  // without the real-time bytes, as the controller counts
    for (const QString& l : received())
        if (!l.startsWith('[')) lines << l;
    ASSERT_GE(lines.size(), kMoveOfHole2);
    EXPECT_EQ(lines.mid(0, upToTheSpindle.size()), upToTheSpindle);
    static const QRegularExpression move(QStringLiteral("^G90F400G0X[0-9.]+Y[0-9.]+$"));
    EXPECT_TRUE(move.match(lines[kMoveOfHole2 - 1]).hasMatch())
        << "the restart did not come with hole 2's move: " << lines[kMoveOfHole2 - 1].toStdString();
    // Spindle off and the work zero set where the controller now counts from;
    // no move, no plunge.
    EXPECT_EQ(lines.mid(kMoveOfHole2), (QStringList{"M5", "G92X0Y0"}));

    const QImage s = shot();
    EXPECT_EQ(colourAt(s, kStatus1Background), clRed) << "the upper panel does not show the stop";
    EXPECT_EQ(colourAt(s, kStatus2Background), clRed) << "the lower panel does not show why";
}

// A limit switch (ALARM:1) as the move to hole 2 comes in: the job stops,
// and the controller refuses every line until it is unlocked. The jog panel
// stays grey all that time, also after RELEASE, and a click on it sends the
// machine nothing, not even a status query; STOP resets and unlocks the
// controller, and the panel works again.
TEST_F(RealWindowJob, AfterAnAlarmThePanelStaysGreyUntilUnlocked) {
    constexpr int kMoveOfHole2 = 12;  // as counted in the test above
    ASSERT_NO_FATAL_FAILURE(restartMachine({"--alarm-on-line", QString::number(kMoveOfHole2)}));
    ASSERT_NO_FATAL_FAILURE(runToFirstPrompt(false));
    click(indicator(kStep1mm));
    ASSERT_NO_FATAL_FAILURE(drillUntilTheJobStops());
    ASSERT_TRUE(waitFor([&] { return received().contains("G92X0Y0"); }, kActLimit))
        << "the stopped job did not unwind";
    pause(Ms(1000));

    // Every line the machine got, status queries too.
    const auto everything = [&] {
        QFile f(logPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto panelOff = [&](const char* when) {
        const QImage s = shot();
        const TColor form = colourAt(s, kFormBackground);
        for (const QRect& shape :
             {kJogXUp, kJogXDn, kJogYUp, kJogYDn, kJogZUp, kJogZDn, kDrillMotor})
            EXPECT_EQ(colourAt(s, shape.center()), form)
                << when << ": the jog control at " << shape.x() << "," << shape.y()
                << " looks usable";
    };
    panelOff("at the stopped job's end");

    click(kRunButton.center());  // RELEASE
    ASSERT_TRUE(
        waitFor([&] { return colourAt(shot(), kStatus1Background) == clYellow; }, kActLimit))
        << "RELEASE did not release";
    pause(Ms(500));
    panelOff("after RELEASE");

    const QByteArray before = everything();
    click(kJogXUp.center(), 1);
    pause(Ms(700));
    click(kJogZUp.center(), 1);
    pause(Ms(1500));
    EXPECT_EQ(everything(), before) << "a press on the grey panel reached the machine";
    panelOff("after the presses");

    click(kStopButton.center());
    ASSERT_TRUE(waitFor([&] { return colourAt(shot(), kJogXUp.center()) == clWhite; }, kActLimit))
        << "STOP did not unlock the controller and the panel";
    const std::size_t moves = movesSent().size();
    click(kJogXUp.center(), 1);
    EXPECT_TRUE(waitFor([&] { return movesSent().size() == moves + 1; }, kActLimit))
        << "the panel does not work after STOP";
}

// --- drill files of other CAD programs ---------------------------------------------

namespace {

const QRect kSizeCombo(536, 276, 178, 24);

// Eagle 9 (mm, three decimals, leading zeros left out): the three holes of
// kBoardFile, the first two of 0.8 mm, the third of 3.2 mm.
const QByteArray kEagleBoard =
    "M48\n;GenerationSoftware,Autodesk,EAGLE,9.6.2*%\nFMAT,2\nMETRIC,TZ,000.000\n"
    "T1C0.800\nT2C3.200\n%\nG90\nM71\nT1\nX2540Y2540\nX5080Y5080\nT2\nX12700Y5080\nM30\n";

}  // namespace

// Read as they stand, Eagle's X2540 would lie at 2540 mm and an inch file's
// 0.2 at 0.2 mm: through FILE each shows its holes where they are.
TEST_F(RealWindow, CadFilesOpenedWithFileShowTheirHolesInPlace) {
    ASSERT_NO_FATAL_FAILURE(startConnected());
    ASSERT_NO_FATAL_FAILURE(writeFile(dir.filePath("eagle.drl"), kEagleBoard));
    ASSERT_NO_FATAL_FAILURE(chooseInFileDialog(dir.filePath("eagle.drl")));
    ASSERT_TRUE(waitFor([&] { return colourAt(shot(), kHoles[0]) == clBlack; }, kActLimit))
        << "the board shows no hole";
    pause(Ms(300));
    QImage s = shot();
    for (const QPoint& hole : kHoles)
        expectMarker(s, hole.x(), hole.y(), kCrossPicture, clYellow, clOlive);

    // Inch, 2:4, leading zeros left out: 0.2 in and 0.4 in are 5.08 and 10.16 mm.
    ASSERT_NO_FATAL_FAILURE(writeFile(dir.filePath("inch.txt"),
                                      "M48\nINCH,TZ\n;FILE_FORMAT=2:4\nT1C0.0315\n%\nT1\n"
                                      "X2000Y2000\nX4000Y1000\nM30\n"));
    ASSERT_NO_FATAL_FAILURE(chooseInFileDialog(dir.filePath("inch.txt")));
    const QPoint inchHoles[2] = {kBoard + QPoint(28, 327), kBoard + QPoint(52, 339)};
    ASSERT_TRUE(waitFor([&] { return colourAt(shot(), inchHoles[1]) == clBlack; }, kActLimit))
        << "the inch file's holes are not where they lie";
    pause(Ms(300));
    s = shot();
    for (const QPoint& hole : inchHoles)
        expectMarker(s, hole.x(), hole.y(), kCrossPicture, clYellow, clOlive);
    EXPECT_EQ(colourAt(s, kHoles[0]), clOlive) << "the Eagle board's first hole is still shown";
}

// A file that does not say how its numbers are written is used only once
// the operator has chosen a reading in the box. Cancel, the box's default,
// leaves the board before on the screen, pixel for pixel.
TEST_F(RealWindow, GuessedFormatIsChosenAndCancelLeavesTheBoardBefore) {
    ASSERT_NO_FATAL_FAILURE(startConnected());
    ASSERT_NO_FATAL_FAILURE(writeFile(dir.filePath("eagle.drl"), kEagleBoard));
    ASSERT_NO_FATAL_FAILURE(chooseInFileDialog(dir.filePath("eagle.drl")));
    ASSERT_TRUE(waitFor([&] { return colourAt(shot(), kHoles[2]) == clBlack; }, kActLimit))
        << "the board before shows no hole";
    pause(Ms(300));
    const QRect boardArea(kBoard, QSize(508, 355));
    const QImage before = shot().copy(boardArea);

    // Only M72: inch, zeros and digits guessed from the holes (a 0.1 in
    // pitch); the likeliest reading puts the first hole at 2.54 mm.
    QByteArray text = "M48\nM72\nT1C0.0320\nT2C0.0400\n%\nT1\n";
    for (int i = 1; i <= 4; ++i)
        text += "X" + QByteArray::number(1000 * i) + "Y1000\nX" + QByteArray::number(1000 * i) +
                "Y2000\n";
    text += "T2\nX10000Y5000\nM30\n";
    ASSERT_NO_FATAL_FAILURE(writeFile(dir.filePath("guess.drl"), text));
    const auto openGuessed = [&] {
        ASSERT_NO_FATAL_FAILURE(chooseInFileDialog(dir.filePath("guess.drl")));
        const unsigned long box = desktop.findWindow(kMessageBoxTitle, Ms(15000));
        ASSERT_NE(box, 0u) << "the guessed format was used without asking";
        pause(Ms(300));
        activate(box);
    };
    // (The box lies over the board while it is open.)
    ASSERT_NO_FATAL_FAILURE(openGuessed());
    xdo({"key", "Return"});  // Cancel
    ASSERT_TRUE(waitFor([&] { return desktop.visibleWindow(kMessageBoxTitle) == 0; }, Ms(10000)));
    pause(Ms(500));
    EXPECT_EQ(shot().copy(boardArea), before) << "Cancel changed the board before";

    // Tab from Cancel to the first reading, the likeliest, and take it.
    ASSERT_NO_FATAL_FAILURE(openGuessed());
    xdo({"key", "Tab", "space"});
    ASSERT_TRUE(waitFor([&] { return desktop.visibleWindow(kMessageBoxTitle) == 0; }, Ms(10000)));
    ASSERT_TRUE(waitFor([&] { return colourAt(shot(), kHoles[2]) == clOlive; }, kActLimit))
        << "the chosen reading loaded no board";
    pause(Ms(300));
    expectMarker(shot(), kHoles[0].x(), kHoles[0].y(), kCrossPicture, clYellow, clOlive);
}

// One bit at a time: the 0.8 mm holes in one job, the 3.2 mm hole in the
// next, chosen in the size list; the machine moves to each hole once.
TEST_F(RealWindowJob, TwoDrillSizesDrilledSizeBySizeEachHoleOnce) {
    ASSERT_NO_FATAL_FAILURE(startConnected());
    ASSERT_NO_FATAL_FAILURE(writeFile(dir.filePath("eagle.drl"), kEagleBoard));
    ASSERT_NO_FATAL_FAILURE(chooseInFileDialog(dir.filePath("eagle.drl")));
    ASSERT_TRUE(waitFor([&] { return colourAt(shot(), kHoles[0]) == clBlack; }, kActLimit));
    click(indicator(kAutoCorrect));  // off

    const auto job = [&](int returns) {
        // The next size in the list: its entry below the one chosen.
        click(kSizeCombo.center());
        pause(Ms(500));
        xdo({"key", "Down", "Return"});
        pause(Ms(500));
        click(kRunButton.center());
        ASSERT_TRUE(waitFor([&] { return promptShown(); }, kActLimit)) << "no prompt after RUN";
        ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());  // load position -> origin
        ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());  // origin -> spindle running?
        click(kStatus2.center());
        ASSERT_TRUE(waitFor([&] { return received().filter("G53F400G0X").size() == returns; },
                            Ms(60000)))
            << "the job did not return to the load position";
        ASSERT_TRUE(machineStands(Ms(20000)));
    };
    ASSERT_NO_FATAL_FAILURE(job(1));
    std::vector<Move> moves = movesSent();
    ASSERT_EQ(moves.size(), 2u) << "the first job drilled other than the two 0.8 mm holes";
    EXPECT_DOUBLE_EQ(moves[0].x, 2.54);
    EXPECT_DOUBLE_EQ(moves[1].x, 5.08);
    ASSERT_NO_FATAL_FAILURE(job(2));
    moves = movesSent();
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_DOUBLE_EQ(moves[2].x, 12.7);
    EXPECT_DOUBLE_EQ(moves[2].y, 5.08);
    EXPECT_EQ(received().filter(QRegularExpression("^S1000F100G91G1Z-5.00$")).size(), 3)
        << "not one plunge per hole";
    const QImage s = shot();
    for (const QPoint& hole : kHoles)
        expectMarker(s, hole.x(), hole.y(), kCrossBoxPicture, clLime, clOlive);
}

// KiCad's default ("absolute") origin puts a board below the origin: off the
// machine's travel and off the picture. Opened through FILE, the window asks
// where the origin is to be; Cancel leaves the board before as it was, pixel
// for pixel; Enter takes the default, the hole nearest the lower-left corner:
// the holes are drawn in place and a job moves to each at its new place.
TEST_F(RealWindowJob, KiCadBoardBelowTheOriginIsPlacedOnItsLowerLeftHole) {
    // Holes 1 to 3 lie as kBoardFile's once hole 4, the lower-left one, is
    // the origin.
    const QByteArray kicad =
        "M48\n; DRILL file {KiCad 9.0.2} date 2026-12-01T10:00:00\n"
        "; FORMAT={-:-/ absolute / metric / decimal}\nFMAT,2\nMETRIC\n"
        "T1C0.800\nT2C1.000\nT3C3.200\n%\nG90\nG05\n"
        "T1\nX102.54Y-47.46\nX105.08Y-44.92\nT2\nX112.7Y-44.92\nT3\nX100.0Y-50.0\nT0\nM30\n";
    const QPoint originHole = kBoard + QPoint(4, 351);
    const QPoint boardBefore = kBoard + QPoint(124, 231);  // X25.4 Y25.4
    ASSERT_NO_FATAL_FAILURE(startConnected());
    ASSERT_NO_FATAL_FAILURE(writeFile(dir.filePath("before.drl"), "X0Y0\nX25.4Y25.4\n"));
    ASSERT_NO_FATAL_FAILURE(chooseInFileDialog(dir.filePath("before.drl")));
    ASSERT_TRUE(waitFor([&] { return colourAt(shot(), boardBefore) == clBlack; }, kActLimit))
        << "the board before shows no hole";
    pause(Ms(300));
    const QRect boardArea(kBoard, QSize(508, 355));
    const QImage before = shot().copy(boardArea);

    ASSERT_NO_FATAL_FAILURE(writeFile(dir.filePath("kicad.drl"), kicad));
    const auto openKiCad = [&] {
        ASSERT_NO_FATAL_FAILURE(chooseInFileDialog(dir.filePath("kicad.drl")));
        const unsigned long box = desktop.findWindow(kMessageBoxTitle, Ms(15000));
        ASSERT_NE(box, 0u) << "the board below the origin was loaded without asking";
        pause(Ms(300));
        activate(box);
    };
    ASSERT_NO_FATAL_FAILURE(openKiCad());
    xdo({"key", "Escape"});  // Cancel
    ASSERT_TRUE(waitFor([&] { return desktop.visibleWindow(kMessageBoxTitle) == 0; }, Ms(10000)));
    pause(Ms(500));
    EXPECT_EQ(shot().copy(boardArea), before) << "Cancel changed the board before";

    ASSERT_NO_FATAL_FAILURE(openKiCad());
    xdo({"key", "Return"});  // the default: the hole nearest the lower-left corner
    ASSERT_TRUE(waitFor([&] { return desktop.visibleWindow(kMessageBoxTitle) == 0; }, Ms(10000)));
    ASSERT_TRUE(waitFor([&] { return colourAt(shot(), kHoles[2]) == clBlack; }, kActLimit))
        << "the placed board's holes are not where they lie";
    pause(Ms(300));
    QImage s = shot();
    for (const QPoint& hole : kHoles)
        expectMarker(s, hole.x(), hole.y(), kCrossPicture, clYellow, clOlive);
    expectMarker(s, originHole.x(), originHole.y(), kCrossBoxPicture, clWhite, clOlive);
    EXPECT_EQ(colourAt(s, boardBefore), clOlive) << "the board before is still shown";

    click(indicator(kAutoCorrect));  // off
    click(kRunButton.center());
    // Three sizes: RUN offers them one after another; this job drills every
    // hole with the bit in the spindle ("&All with this drill").
    const unsigned long offer = desktop.findWindow(kMessageBoxTitle, kActLimit);
    ASSERT_NE(offer, 0u) << "RUN did not offer the sizes one after another";
    activate(offer);
    xdo({"key", "a"});
    ASSERT_TRUE(waitFor([&] { return desktop.visibleWindow(kMessageBoxTitle) == 0; }, Ms(10000)));
    ASSERT_TRUE(waitFor([&] { return promptShown(); }, kActLimit)) << "no prompt after RUN";
    ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());  // load position -> origin
    ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());  // origin -> spindle running?
    click(kStatus2.center());
    ASSERT_TRUE(waitFor([&] { return received().filter("G53F400G0X").size() == 1; }, Ms(60000)))
        << "the job did not return to the load position";
    ASSERT_TRUE(machineStands(Ms(20000)));
    const std::vector<Move> moves = movesSent();
    const std::vector<Move> want{{2.54, 2.54}, {5.08, 5.08}, {12.7, 5.08}, {0, 0}};
    ASSERT_EQ(moves.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_DOUBLE_EQ(moves[i].x, want[i].x) << "move " << i + 1;
        EXPECT_DOUBLE_EQ(moves[i].y, want[i].y) << "move " << i + 1;
    }
    s = shot();
    for (const QPoint& hole : kHoles)
        expectMarker(s, hole.x(), hole.y(), kCrossBoxPicture, clLime, clOlive);
}

// Every size of a two-size board in one job, bit by bit: RUN offers it and
// Enter takes the default; the 0.8 mm holes, then the spindle off, the load
// position, the 3.2 mm bit asked for, the drill over the board origin where
// the operator touches the new tip onto the board with the Z arrow (one
// 10 mm step down, a bit as long as the first), Z alone zeroed, the spindle,
// and the 3.2 mm hole. Every plunge ends 3 mm below the board, and the final
// panel says the board is finished.
TEST_F(RealWindowJob, TwoDrillSizesBitByBitInOneJob) {
    ASSERT_NO_FATAL_FAILURE(startConnected());
    ASSERT_NO_FATAL_FAILURE(writeFile(dir.filePath("eagle.drl"), kEagleBoard));
    ASSERT_NO_FATAL_FAILURE(chooseInFileDialog(dir.filePath("eagle.drl")));
    ASSERT_TRUE(waitFor([&] { return colourAt(shot(), kHoles[0]) == clBlack; }, kActLimit));
    click(indicator(kAutoCorrect));  // off
    click(indicator(kStep10mm));

    click(kRunButton.center());
    const unsigned long box = desktop.findWindow(kMessageBoxTitle, kActLimit);
    ASSERT_NE(box, 0u) << "RUN did not offer the sizes one after another";
    activate(box);
    xdo({"key", "Return"});
    ASSERT_TRUE(waitFor([&] { return desktop.visibleWindow(kMessageBoxTitle) == 0; }, Ms(10000)));
    ASSERT_TRUE(waitFor([&] { return promptShown(); }, kActLimit)) << "no prompt after RUN";
    ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());  // load position -> origin
    ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());  // origin -> spindle running?
    const QImage spindle = status1();
    click(kStatus2.center());
    // The 0.8 mm holes, then the bit asked for at the load position.
    ASSERT_TRUE(waitFor([&] { return received().contains("G53F400G0X0.000") && promptShown(); },
                        Ms(60000)))
        << "no bit change after the first size";
    ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());  // the bit -> its tip onto the board
    click(kJogZDn.center());
    ASSERT_TRUE(waitFor(
        [&] {
            const auto m = machine();
            return m && m->state == "Idle" && std::fabs(m->z) < 0.001;
        },
        kActLimit))
        << "the Z arrow did not bring the tip down onto the board";
    ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());  // the tip -> spindle running?
    EXPECT_EQ(status1(), spindle) << "not the spindle's prompt after the bit change";
    click(kStatus2.center());
    ASSERT_TRUE(waitFor([&] { return received().contains("G92X0Y0"); }, Ms(60000)))
        << "the job did not return to the load position";
    ASSERT_TRUE(machineStands(Ms(20000)));

    const QStringList lines = received();
    const qsizetype from = lines.indexOf("M5", lines.indexOf("M3S750"));
    EXPECT_EQ(lines.mid(from, 9),
              (QStringList{"M5", "G91F200G1Z+8.00", "G53F400G0Y0.000", "G53F400G0X0.000",
                           "G90F400G0X0.000Y0.000", "F100G91G0Z-10.00", "G91F200G1Z+2.00",
                           "G92Z0", "M3S750"}));
    const std::vector<Move> moves = movesSent();
    ASSERT_EQ(moves.size(), 4u);
    const Move want[] = {{2.54, 2.54}, {5.08, 5.08}, {0, 0}, {12.7, 5.08}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(moves[i].x, want[i].x, 0.0005) << "move " << i + 1;
        EXPECT_NEAR(moves[i].y, want[i].y, 0.0005) << "move " << i + 1;
    }
    // Where Z stands after each plunge, from the relative Z moves the machine
    // received: the board's surface is where the tip stood at the origin.
    static const QRegularExpression zMove(QStringLiteral("G91.*Z([+-][0-9.]+)$"));
    double z = 0;
    std::vector<double> bottoms;
    for (const QString& line : lines) {
        const auto m = zMove.match(line);
        if (!m.hasMatch()) continue;
        z += m.captured(1).toDouble();
        if (line.startsWith("S1000F100G91G1Z-")) bottoms.push_back(z);
    }
    ASSERT_EQ(bottoms.size(), 3u) << "not one plunge per hole";
    for (const double bottom : bottoms) EXPECT_NEAR(bottom, -3.0, 1e-9);
    EXPECT_EQ(colourAt(shot(), kStatus1Background), clWhite) << "not the finished board's panel";
    EXPECT_NE(desktop.findWindow(kCaption + "     3/3 drilled", kActLimit), 0u)
        << "the title does not count the holes of the whole job";
}

// --- a board half drilled ---------------------------------------------------------

// Five holes on whole multiples of 2.54 mm, drilled in their order.
const char* const kFiveHoles = "X2.54Y2.54\r\nX5.08Y5.08\r\nX7.62Y5.08\r\nX10.16Y7.62\r\nX12.7Y5.08\r\n";
const std::vector<Move> kFiveHolePlaces{{2.54, 2.54}, {5.08, 5.08}, {7.62, 5.08}, {10.16, 7.62},
                                        {12.7, 5.08}};

class RealWindowResume : public RealWindowJob {
  protected:
    // A machine that runs five times faster than real time: the test waits
    // less, the program cannot tell.
    void SetUp() override {
        RealWindowJob::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(restartMachine({"--speed", "5"}));
    }

    // RUN on the five-hole board, without alignment, up to the moment the
    // move to hole 3 reaches the machine: holes 1 and 2 are confirmed, hole 3
    // is not.
    void drillUpToHole3() {
        ASSERT_NO_FATAL_FAILURE(writeFile(dir.filePath("five.drl"), kFiveHoles));
        ASSERT_NO_FATAL_FAILURE(startConnected());
        ASSERT_NO_FATAL_FAILURE(chooseInFileDialog(dir.filePath("five.drl")));
        // Hole 1 lies where the three-hole board's first does.
        ASSERT_TRUE(waitFor([&] { return colourAt(shot(), kHoles[0]) == clBlack; }, kActLimit))
            << "the board shows no hole";
        click(indicator(kAutoCorrect));
        click(kRunButton.center());
        ASSERT_TRUE(waitFor([&] { return promptShown(); }, kActLimit)) << "no prompt after RUN";
        ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());  // load position -> origin
        ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());  // origin -> spindle running?
        click(kStatus2.center());
        ASSERT_TRUE(waitFor([&] { return movesSent().size() >= 3; }, kActLimit))
            << "the job did not reach hole 3";
    }

    // The program again, on a fresh machine: the same file opened, "Yes" to
    // the question whether to continue, RUN through to the end of the job.
    void continueInNewProgram() {
        endProcess(program);
        ASSERT_NO_FATAL_FAILURE(restartMachine({"--speed", "5"}));
        ASSERT_NO_FATAL_FAILURE(startConnected());
        ASSERT_NO_FATAL_FAILURE(chooseInFileDialog(dir.filePath("five.drl")));
        const unsigned long box = desktop.findWindow(kMessageBoxTitle, Ms(15000));
        ASSERT_NE(box, 0u) << "the program did not ask whether to continue the board";
        activate(box);
        xdo({"key", "y"});
        ASSERT_TRUE(waitFor([&] { return desktop.visibleWindow(kMessageBoxTitle) == 0; },
                            Ms(10000)));
        // While the board is continued the title shows how far it is, and
        // the time the rest takes.
        EXPECT_NE(desktop.findWindow(
                      kCaption + "     2/5 drilled     about [0-9]+:[0-9][0-9]:[0-9][0-9] for the job",
                      kActLimit),
                  0u)
            << "the title does not show the board's progress";
        click(indicator(kAutoCorrect));
        click(kRunButton.center());
        ASSERT_TRUE(waitFor([&] { return promptShown(); }, kActLimit)) << "no prompt after RUN";
        ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());
        ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());
        click(kStatus2.center());
        ASSERT_TRUE(waitFor([&] { return received().contains("G92X0Y0"); }, Ms(120000)))
            << "the job did not return to the load position";
        EXPECT_NE(desktop.findWindow(kCaption + "     5/5 drilled", kActLimit), 0u);
    }

    // Moves to exactly `holes` (1-based, in this order), each once.
    static void expectMovesTo(const std::vector<Move>& moves, const std::vector<int>& holes) {
        ASSERT_EQ(moves.size(), holes.size());
        for (std::size_t i = 0; i < holes.size(); ++i) {
            const Move& want = kFiveHolePlaces[std::size_t(holes[i] - 1)];
            EXPECT_NEAR(moves[i].x, want.x, 0.0005) << "move " << i + 1;
            EXPECT_NEAR(moves[i].y, want.y, 0.0005) << "move " << i + 1;
        }
    }
};

// The program killed outright after two holes: started again, the board
// opened and continued, the machine drills holes 3, 4 and 5, each once.
TEST_F(RealWindowResume, KilledMidJobContinuesWithTheHolesNotConfirmed) {
    ASSERT_NO_FATAL_FAILURE(drillUpToHole3());
    program.kill();
    ASSERT_TRUE(program.waitForFinished(10000));
    expectMovesTo(movesSent(), {1, 2, 3});
    ASSERT_NO_FATAL_FAILURE(continueInNewProgram());
    expectMovesTo(movesSent(), {3, 4, 5});
}

// The cable pulled after two holes: the job stops, the operator restarts the
// program to be safe, and the board goes on where the machine confirmed it.
TEST_F(RealWindowResume, PortLostMidJobContinuesWithTheHolesNotConfirmed) {
    ASSERT_NO_FATAL_FAILURE(drillUpToHole3());
    ::kill(static_cast<pid_t>(sim.processId()), SIGUSR1);  // gone, like a pulled cable
    ASSERT_TRUE(sim.waitForFinished(10000));
    ASSERT_TRUE(waitFor([&] { return colourAt(shot(), kStatus1Background) == clRed; }, kActLimit))
        << "the job did not stop";
    expectMovesTo(movesSent(), {1, 2, 3});
    ASSERT_NO_FATAL_FAILURE(continueInNewProgram());
    expectMovesTo(movesSent(), {3, 4, 5});
}

// STOP after two holes, then EXIT: the next start continues the board.
TEST_F(RealWindowResume, ExitMidBoardContinuesWithTheHolesNotConfirmed) {
    ASSERT_NO_FATAL_FAILURE(drillUpToHole3());
    click(kStopButton.center());
    ASSERT_TRUE(waitFor([&] { return colourAt(shot(), kStatus1Background) == clRed; }, kActLimit))
        << "the job did not stop";
    // EXIT is refused until STOP's reset sequence has ended: ask until it is
    // taken.
    ASSERT_TRUE(waitFor(
        [&] {
            desktop.sendDeleteWindow(window);
            return program.waitForFinished(2000);
        },
        kActLimit))
        << "EXIT did not end the program";
    expectMovesTo(movesSent(), {1, 2, 3});
    ASSERT_NO_FATAL_FAILURE(continueInNewProgram());
    expectMovesTo(movesSent(), {3, 4, 5});
}

// --- the keys ---------------------------------------------------------------------

namespace {

// What the machine received from line `from` on, a soft reset repeated at
// once counted once: STOP resets again only when the banner is late.
QStringList resetsOnce(const QStringList& lines, qsizetype from) {
    QStringList out;
    for (const QString& l : lines.mid(from))
        if (out.isEmpty() || l != "[RESET]" || out.back() != "[RESET]") out << l;
    return out;
}

}  // namespace

// Page Down makes one Z step of the chosen 10 mm, as a click on Z-Down, and
// Escape during it is STOP: the machine is reset and brought up, the step
// broken off.
TEST_F(RealWindow, EscapeDuringAJogStepIsStop) {
    // At 100 mm/min the 10 mm Z step takes 6 s.
    ASSERT_NO_FATAL_FAILURE(restartMachine({"--rapid", "100"}));
    ASSERT_NO_FATAL_FAILURE(startConnected());
    click(indicator(kStep10mm));
    xdo({"key", "Next"});  // Page Down
    ASSERT_TRUE(waitFor(
        [&] {
            const auto m = machine();
            return m && m->state == "Run" && m->z < 0;
        },
        kActLimit))
        << "Page Down started no Z step: " << received().join(' ').toStdString();
    const qsizetype atStop = received().size();
    xdo({"key", "Escape"});
    const QStringList stop{"[RESET]", "$X", "G21F200M5"};
    ASSERT_TRUE(waitFor([&] { return resetsOnce(received(), atStop).size() >= 3; }, kActLimit))
        << "Escape did not stop the machine";
    ASSERT_TRUE(machineStands(Ms(10000)));
    EXPECT_EQ(received().mid(0, atStop),
              (QStringList{"[RESET]", "$X", "G21F200M5", "F100G91G0Z-10.00"}));
    EXPECT_EQ(resetsOnce(received(), atStop), stop);
    EXPECT_GT(machine()->z, -10.0) << "the Z step was not broken off";
}

// Escape while the job moves to a hole: the job stops as by STOP, with no
// plunge and no further move, and says so.
TEST_F(RealWindowJob, EscapeDuringAJobsMoveIsStop) {
    // At 100 mm/min the move to the first hole takes about 2 s.
    ASSERT_NO_FATAL_FAILURE(restartMachine({"--rapid", "100"}));
    ASSERT_NO_FATAL_FAILURE(runToFirstPrompt(false));
    ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());  // load position -> origin
    ASSERT_NO_FATAL_FAILURE(confirmAndWaitForNextPrompt());  // origin -> spindle running?
    click(kStatus2.center());                                // it runs: drilling
    const QString move1 = QStringLiteral("G90F400G0X2.540Y2.540");
    ASSERT_TRUE(waitFor(
        [&] {
            const auto m = machine();
            return received().contains(move1) && m && m->state == "Run";
        },
        kActLimit))
        << "the job did not move to its first hole";
    const qsizetype atStop = received().size();
    ASSERT_EQ(received().last(), move1);
    xdo({"key", "Escape"});
    ASSERT_TRUE(
        waitFor([&] { return colourAt(shot(), kStatus2Background) == clRed; }, kActLimit))
        << "the job did not stop";
    // STOP's reset and bring-up, then what the stopped job still says while
    // it unwinds: no motion, no spindle.
    const QStringList stopped{"[RESET]", "$X", "G21F200M5", "M5", "G92X0Y0"};
    ASSERT_TRUE(machineStands(Ms(10000)));
    EXPECT_TRUE(waitFor([&] { return resetsOnce(received(), atStop).size() >= stopped.size(); },
                        kActLimit));
    pause(Ms(1000));
    EXPECT_EQ(resetsOnce(received(), atStop), stopped);
    const auto m = machine();
    ASSERT_TRUE(m);
    EXPECT_LT(m->x, 2.54) << "the move to the hole was not broken off";
}

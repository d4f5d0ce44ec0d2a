// The main window: its controls, their places and looks, and the wiring of
// their events to the handlers.

#include "form/unit2.h"

#include "core/drill_order_choice.h"
#include "form/connection_host.h"
#include "form/job_host.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFont>
#include <QPalette>
#include <QScreen>
#include <QStyle>


namespace qv {

// Every drill file the program reads, first: the names CAD programs give
// theirs (Eagle .drd, Altium .TXT, .xln, .exc, .nc), in either case, since
// the dialog matches names as they are written; then drill files as this
// program and KiCad write them; then every file.
const QString TForm1::OpenDialogFilter =
    QStringLiteral("CAD drill files|*.drl;*.drd;*.xln;*.exc;*.xnc;*.txt;*.nc;*.DRL;*.DRD;*.XLN;"
                   "*.EXC;*.XNC;*.TXT;*.NC|Excellon Drill-File *.DRL|*.drl|All files|*.*");

namespace {

// Client-area origin of a group box below its caption line, so that a child
// placed at (0, 0) sits where the layout means it.
constexpr int kGroupClientX = 2;
constexpr int kGroupClientY = 17;

template <typename W>
W* place(W* w, int left, int top, int width, int height) {
    QWidget* parent = w->parentWidget();
    if (qobject_cast<QGroupBox*>(parent)) {
        left += kGroupClientX;
        top += kGroupClientY;
    }
    w->setGeometry(left, top, width, height);
    return w;
}

QFont pixelFont(const QString& family, int pixels, bool bold = false) {
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Close equivalents of the fonts the window was designed with.
QFont lucidaSans(int px) {
    return pixelFont(QStringLiteral("DejaVu Sans"), px);
}
QFont arial(int px) {
    return pixelFont(QStringLiteral("Liberation Sans"), px);
}
QFont courierNew(int px, bool bold = false) {
    return pixelFont(QStringLiteral("Liberation Mono"), px, bold);
}

void setLabelColours(QLabel* l, TColor text, std::optional<TColor> background = {}) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, toQColor(text));
    if (background) {
        pal.setColor(QPalette::Window, toQColor(*background));
        l->setAutoFillBackground(true);
    }
    l->setPalette(pal);
}

}  // namespace

TForm1::TForm1(const Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      LazSerial1(platform.serial),
      clock(platform.clock),
      dialogs(platform.dialogs),
      tone(platform.tone) {
    setWindowTitle(MainWindowCaption);
    setFixedSize(799, 600);
    CreateControls();
    CreateConnection();
    CreateJobEngine();
    CreateJogEngine();
    WireEvents();
    connection_->setDevice(QStringLiteral("COM1"));
    Timer1->start();
    ShowHints();
    // Keys go to the control with the focus; the window sees them first.
    qApp->installEventFilter(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - QPoint(width() / 2, height() / 2));
    }
}

TForm1::~TForm1() {
    Timer1->stop();
    connection_->close();
}

// Every control at the place and size the operator knows, in the order that
// stacks them as they must lie.
void TForm1::CreateControls() {
    btFILE = place(new QPushButton(QStringLiteral("FILE"), this), 24, 408, 83, 25);
    btEXIT = place(new QPushButton(QStringLiteral("EXIT"), this), 24, 552, 83, 25);
    CreateLogAndBoard();
    CreateJogPanel();
    CreatePortPanel();
    CreateMachinePanel();
    CreateStatusPanels();
    CreateDrillList();
    Timer1 = new QTimer(this);
    Timer1->setInterval(2000);
}

// The log, and the board view over the logo.
void TForm1::CreateLogAndBoard() {
    Memo1 = place(new QPlainTextEdit(this), 535, 8, 257, 288);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    {
        QPalette pal = Memo1->palette();
        pal.setColor(QPalette::Base, toQColor(clCream));
        pal.setColor(QPalette::Text, toQColor(clNavy));
        Memo1->setPalette(pal);
    }

    Panel1 = place(new TPanel(this, TPanel::Border::WhiteLine), 10, 8, 518, 376);
    Panel1->setColor(clOlive);
    lbLOGO = place(new QLabel(QStringLiteral("Quorvandel"), Panel1), 48, 152, 428, 80);
    lbLOGO->setFont(courierNew(68));
    lbLOGO->setAlignment(Qt::AlignCenter);
    lbLOGO->setEnabled(false);  // the greyed look of a disabled control
    Platine = place(new BoardView(Panel1, 508, 355), 6, 9, 508, 355);
    // The board lies over the logo without hiding it: the logo is drawn on top
    // but lets the mouse through, and it is emptied when a board is loaded.
    lbLOGO->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbLOGO->raise();
}

// The jog arrows, the spindle button, the step choice and the beep switch.
void TForm1::CreateJogPanel() {
    gbJOGG = place(new QGroupBox(QStringLiteral("JOGGING"), this), 535, 377, 257, 216);
    gbJOGG->setToolTip(
        QStringList{"Left MouseButton on Arrows:", "Move successive with selected",
                    "Distance in Arrow-Direction.", "", "Right MouseButton on Arrows:",
                    "Move continously in small Steps", "while MouseButton is pressed."}
            .join('\n'));
    Shape2 = place(new TShape(gbJOGG, TShape::Kind::RoundRect, clGray, clGray), 200, 52, 25, 120);
    Shape1 = place(new TShape(gbJOGG, TShape::Kind::Circle, clGray, clGray), 32, 56, 112, 112);
    CreateJogArrows();
    CreateJogSteps();
    // The grey shapes lie behind the arrows.
    Shape1->lower();
    Shape2->lower();
}

// The arrows and the spindle button, off until a connection switches the
// panel on.
void TForm1::CreateJogArrows() {
    auto arrow = [this](TShape::Kind k, int l, int t, int w, int h, const char* hint) {
        TShape* s = place(new TShape(gbJOGG, k, clForm, clBlack), l, t, w, h);
        s->setToolTip(QString::fromLatin1(hint));
        return s;
    };
    btJOG_YUP = arrow(TShape::Kind::TriangleUp, 64, 40, 47, 41, "Y to Backside");
    btJOG_YDN = arrow(TShape::Kind::TriangleDown, 65, 145, 49, 40, "Y to Frontside");
    btJOG_XUP = arrow(TShape::Kind::TriangleRight, 121, 89, 39, 49, "X to Rightside");
    btJOG_XDN = arrow(TShape::Kind::TriangleLeft, 16, 88, 42, 49, "X to Leftside");
    btJOG_ZUP = arrow(TShape::Kind::TriangleUp, 189, 64, 47, 41, "Z-Up");
    btJOG_ZDN = arrow(TShape::Kind::TriangleDown, 189, 120, 49, 41, "Z-Down");
    btJOGDrillMotor = arrow(TShape::Kind::Circle, 65, 88, 47, 50, "DRILL ON/OFF");
}

// The step choice, 0.1 mm checked, and the beep switch, on.
void TForm1::CreateJogSteps() {
    rbJOGG0001 = place(new QRadioButton(QStringLiteral("0.1"), gbJOGG), 15, 8, 36, 17);
    rbJOG0010 = place(new QRadioButton(QStringLiteral("1.0"), gbJOGG), 55, 8, 36, 17);
    rbJOG00254 = place(new QRadioButton(QStringLiteral("5.0"), gbJOGG), 95, 8, 36, 17);
    rbJOG0100 = place(new QRadioButton(QStringLiteral("10.0"), gbJOGG), 135, 8, 42, 17);
    rbJOG1000 = place(new QRadioButton(QStringLiteral("50mm"), gbJOGG), 183, 8, 48, 17);
    // The step captions must fit their narrow buttons beside the indicator.
    // A narrow gap after the indicator, as the toolkit these sizes come from
    // draws it.
    for (QRadioButton* rb : {rbJOGG0001, rbJOG0010, rbJOG00254, rbJOG0100, rbJOG1000}) {
        rb->setFont(arial(11));
        rb->setStyleSheet(QStringLiteral("QRadioButton { spacing: 2px; }"));
    }
    rbJOGG0001->setChecked(true);
    cbBeep = place(new QCheckBox(QStringLiteral("Beep"), gbJOGG), 14, 168, 44, 17);
    cbBeep->setFont(arial(11));
    cbBeep->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));
    cbBeep->setChecked(true);
}

// The port list, CONNECT and its lamp.
void TForm1::CreatePortPanel() {
    GroupBox1 = place(new QGroupBox(QStringLiteral("COM-PORT"), this), 16, 440, 99, 98);
    liCOMPORT = place(new TListBox(GroupBox1), 8, 15, 81, 25);
    // A long port path keeps its own name at the end: /dev/ser…if00-port0.
    liCOMPORT->setTextElideMode(Qt::ElideMiddle);
    liCOMPORT->setSortingEnabled(true);
    liCOMPORT->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    liCOMPORT->setFont(lucidaSans(16));
    {
        QPalette pal = liCOMPORT->palette();
        pal.setColor(QPalette::Base, toQColor(clSilver));
        liCOMPORT->setPalette(pal);
    }
    btCONNECT = place(new QPushButton(QStringLiteral("CONNECT"), GroupBox1), 8, 48, 81, 25);
    pnCONNECTED = place(new TPanel(GroupBox1, TPanel::Border::Sunken), 71, 0, 18, 13);
    pnCONNECTED->setColor(clRed);
}

// Auto-correction and its read-outs, RUN, PAUSE and STOP.
void TForm1::CreateMachinePanel() {
    GroupBox2 = place(new QGroupBox(QStringLiteral("CNC-MACHINE"), this), 132, 480, 396, 113);
    Panel2 = place(new TPanel(GroupBox2, TPanel::Border::WhiteLine), 15, 5, 360, 30);
    Panel2->setColor(clSilver);
    cbAutoCorrect = place(new QCheckBox(QStringLiteral("Auto-Correction"), Panel2), 8, 8, 105, 19);
    cbAutoCorrect->setFont(arial(12));
    cbAutoCorrect->setChecked(true);
    // In the group's title row, right-aligned: the operator chooses the
    // order with the job's other switches. The choice of the last run.
    cbShortestPath = place(new QCheckBox(QStringLiteral("Shortest path"), this), 428, 480, 100, 17);
    cbShortestPath->setFont(arial(11));
    cbShortestPath->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));
    cbShortestPath->setToolTip(
        QStringList{"Drill the holes of each size in the shortest order found;",
                    "off: in the file's order. The holes keep their numbers."}
            .join('\n'));
    cbShortestPath->setChecked(readShortestOrderChosen(QDir::currentPath()));
    lbAngleErr = place(new TLabel(QStringLiteral("AngleError:"), Panel2), 128, 9, 61, 15);
    lbSizeerr = place(new TLabel(QStringLiteral("SizeError:"), Panel2), 232, 9, 53, 15);
    // Sized to their captions, growing to the right from their places, so
    // that "AngleError= 0.34°" shows whole during the alignment.
    for (TLabel* l : {lbAngleErr, lbSizeerr}) {
        l->setFont(arial(12));
        setLabelColours(l, clNavy);
        l->setAutoSize(true);
    }
    shSizeWarning =
        place(new TShape(Panel2, TShape::Kind::RoundRect, clSilver, clSilver), 335, 10, 17, 12);

    pnRUN = place(new TPanel(GroupBox2), 16, 48, 93, 40);
    pnRUN->setColor(clGreen);
    btRunJob = place(new QPushButton(QStringLiteral("RUN"), pnRUN), 8, 7, 78, 25);
    btPAUSE1 = place(new QPushButton(QStringLiteral("PAUSE"), pnRUN), -32, -56, 75, 25);
    pnPAUSE = place(new TPanel(GroupBox2), 150, 48, 93, 40);
    pnPAUSE->setColor(clOrange);
    btPAUSE = place(new QPushButton(QStringLiteral("PAUSE"), pnPAUSE), 8, 7, 78, 25);
    pnSTOP = place(new TPanel(GroupBox2), 280, 47, 95, 41);
    pnSTOP->setColor(clRed);
    btSTOP = place(new QPushButton(QStringLiteral("STOP"), pnSTOP), 8, 7, 80, 25);
}

// The two status panels.
void TForm1::CreateStatusPanels() {
    GroupBox3 = place(new QGroupBox(QStringLiteral("STATUS"), this), 132, 392, 396, 88);
    pnSTATUS1 = place(new TPanel(GroupBox3), 8, 0, 378, 32);
    pnSTATUS1->setFont(lucidaSans(16));
    pnSTATUS1->setColor(clWhite);
    pnSTATUS1->setFontColor(clRed);
    pnSTATUS1->setCaption(QStringLiteral("No File Loaded"));
    pnSTATUS2 = place(new TPanel(GroupBox3, TPanel::Border::InnerFrame), 8, 36, 378, 29);
    pnSTATUS2->setFont(lucidaSans(16));
    pnSTATUS2->setColor(clWhite);
    pnSTATUS2->setFontColor(clRed);
    pnSTATUS2->setCaption(QStringLiteral("CNC NOT CONNECTED"));
}

// The drill list and the coordinates of the selected drill.
void TForm1::CreateDrillList() {
    gbNextDrill = place(new QGroupBox(QStringLiteral("DRILL-LIST"), this), 536, 304, 256, 70);
    liNEXTDRILL = place(new TListBox(gbNextDrill), 10, 0, 80, 48);
    liNEXTDRILL->setEnabled(false);
    liNEXTDRILL->setToolTip(QStringList{"Left MouseButton:", "  Select next Drill-Nr.",
                                        "Right MouseButton:", "  Ignore selected Drill-Nr."}
                                .join('\n'));
    lbXPosition = place(new QLabel(QStringLiteral("X:----.---"), gbNextDrill), 101, -2, 144, 27);
    lbYPosition = place(new QLabel(QStringLiteral("Y:----.---"), gbNextDrill), 101, 21, 144, 27);
    for (QLabel* l : {lbXPosition, lbYPosition}) {
        l->setFont(courierNew(24, true));
        setLabelColours(l, clGray, clSilver);
    }
    // Above the list, in the log's last lines, only while the file gives
    // drill sizes (ShowDrillSizeChoice): the window of a plain file stays as
    // it always was.
    cbDrillSize = place(new QComboBox(this), 536, 276, 178, 24);
    cbDrillSize->setFont(arial(12));
    cbDrillSize->setToolTip(QStringLiteral("The drill in the spindle: the next job drills\n"
                                           "only the holes of this size."));
    lbDrillSize = place(new QLabel(QStringLiteral("\u00D8-.--"), this), 718, 276, 74, 24);
    lbDrillSize->setFont(courierNew(18, true));
    lbDrillSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setLabelColours(lbDrillSize, clGray, clSilver);
    cbDrillSize->hide();
    lbDrillSize->hide();
}

void TForm1::WireEvents() {
    WireButtons();
    WireBoardAndLists();
    WireJogPanel();
}

// The buttons, the port list, the confirmation panel, the Auto-Correction
// box and the port watch.
void TForm1::WireButtons() {
    connect(btFILE, &QPushButton::clicked, this, &TForm1::btFILEClick);
    connect(btEXIT, &QPushButton::clicked, this, &TForm1::btEXITClick);
    connect(btCONNECT, &QPushButton::clicked, this, &TForm1::btCONNECTClick);
    connect(liCOMPORT, &TListBox::clicked, this, &TForm1::liCOMPORTClick);
    connect(btRunJob, &QPushButton::clicked, this, &TForm1::btRunJobClick);
    connect(btPAUSE, &QPushButton::clicked, this, &TForm1::btPAUSEClick);
    connect(btPAUSE1, &QPushButton::clicked, this, &TForm1::btPAUSEClick);
    connect(btSTOP, &QPushButton::clicked, this, &TForm1::btSTOPClick);
    connect(pnSTATUS2, &TPanel::clicked, this, &TForm1::pnSTATUS2Click);
    connect(cbAutoCorrect, &QCheckBox::toggled, this, &TForm1::cbAutoCorrectChange);
    connect(cbShortestPath, &QCheckBox::toggled, this, &TForm1::cbShortestPathChange);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

// The board view, the drill list and the drill size choice.
void TForm1::WireBoardAndLists() {
    connect(Platine, &BoardView::painting, this, &TForm1::PlatinePaint);
    connect(Platine, &BoardView::mouseMoved, this, &TForm1::PlatineMouseMove);
    connect(Platine, &BoardView::mouseDown, this, &TForm1::PlatineMouseDown);
    connect(Platine, &BoardView::mouseUp, this, &TForm1::PlatineMouseUp);
    connect(Platine, &BoardView::mouseLeft, this, &TForm1::PlatineMouseLeave);

    connect(liNEXTDRILL, &TListBox::selectionChange, this, &TForm1::liNEXTDRILLSelectionChange);
    connect(liNEXTDRILL, &TListBox::clicked, this, &TForm1::liNEXTDRILLClick);
    connect(liNEXTDRILL, &TListBox::mouseDown, this, &TForm1::liNEXTDRILLMouseDown);
    connect(liNEXTDRILL, &TListBox::keyPressed, this, &TForm1::liNEXTDRILLKeyPress);
    connect(cbDrillSize, &QComboBox::activated, this, &TForm1::cbDrillSizeChange);
}

// The XY arrows' press, release and leave, the Z arrows, the spindle button
// and the step buttons.
void TForm1::WireJogPanel() {
    connect(btJOG_XDN, &TShape::mouseDown, this, &TForm1::btJOG_XDNMouseDown);
    connect(btJOG_XUP, &TShape::mouseDown, this, &TForm1::btJOG_XUPMouseDown);
    connect(btJOG_YDN, &TShape::mouseDown, this, &TForm1::btJOG_YDNMouseDown);
    connect(btJOG_YUP, &TShape::mouseDown, this, &TForm1::btJOG_YUPMouseDown);
    connect(btJOG_XDN, &TShape::mouseUp, this, &TForm1::btJOG_XDNMouseUp);
    connect(btJOG_XUP, &TShape::mouseUp, this, &TForm1::btJOG_XUPMouseUp);
    connect(btJOG_YDN, &TShape::mouseUp, this, &TForm1::btJOG_YDNMouseUp);
    connect(btJOG_YUP, &TShape::mouseUp, this, &TForm1::btJOG_YUPMouseUp);
    connect(btJOG_XDN, &TShape::mouseLeave, this, &TForm1::btJOG_XDNMouseLeave);
    connect(btJOG_XUP, &TShape::mouseLeave, this, &TForm1::btJOG_XUPMouseLeave);
    connect(btJOG_YDN, &TShape::mouseLeave, this, &TForm1::btJOG_YDNMouseLeave);
    connect(btJOG_YUP, &TShape::mouseLeave, this, &TForm1::btJOG_YUPMouseLeave);
    connect(btJOG_ZUP, &TShape::mouseDown, this, &TForm1::btJOG_ZUPMouseDown);
    connect(btJOG_ZDN, &TShape::mouseDown, this, &TForm1::btJOG_ZDNMouseDown);
    connect(btJOGDrillMotor, &TShape::mouseDown, this, &TForm1::btJOGDrillMotorMouseDown);
    connect(rbJOGG0001, &QRadioButton::toggled, this, &TForm1::rbJOGG0001Change);
    connect(rbJOG0010, &QRadioButton::toggled, this, &TForm1::rbJOG0010Change);
    connect(rbJOG00254, &QRadioButton::toggled, this, &TForm1::rbJOG00254Change);
    connect(rbJOG0100, &QRadioButton::toggled, this, &TForm1::rbJOG0100Change);
    connect(rbJOG1000, &QRadioButton::toggled, this, &TForm1::rbJOG1000Change);
}

bool TForm1::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QWidget::event(e);
}

// The desktop's close request (Alt+F4, a window manager's close button) must
// never end the program behind a running job, which would leave the spindle
// turning; otherwise it leaves the way EXIT does, settings saved.
void TForm1::closeEvent(QCloseEvent* e) {
    if (activities_.running(Busy::Closing)) {
        e->accept();
        return;
    }
    e->ignore();
    if (MayStart(Operation::DesktopClose))
        QMetaObject::invokeMethod(this, &TForm1::btEXITClick, Qt::QueuedConnection);
    else
        LogLeaveRefused();
}

bool TForm1::MayStart(Operation operation) const {
    return startAllowed(operation, activityNow(activities_, *this));
}

}  // namespace qv

#pragma once
// The main window. It holds every control, the shared state (it *is* the
// state: the drill table, flags, positions and settings are its members) and
// every operation and handler of the program. The members are defined in
// form/, one file for each subsystem, and stay thin: what can be computed
// without the window lives in free functions in core/, machine/, job/ and ui/.

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/activity.h"
#include "core/job_record.h"
#include "core/job_time.h"
#include "core/may_start.h"
#include "core/state.h"
#include "core/types.h"
#include "job/job_display.h"
#include "machine/command_channel.h"
#include "machine/connection.h"
#include "machine/grbl_link.h"
#include "ui/board_geometry.h"
#include "ui/colors.h"
#include "ui/platform.h"
#include "ui/widgets/board_view.h"
#include "ui/widgets/label.h"
#include "ui/widgets/list_box.h"
#include "ui/widgets/panel.h"
#include "ui/widgets/shape.h"

namespace qv {

class SerialPort;
class JobEngine;
struct LoadedBoard;
struct BoardLoad;
class BoardLoader;
class JogEngine;
enum class JogControl;

class TForm1 : public QWidget, public State {
    Q_OBJECT
  public:
    explicit TForm1(const Platform& platform, QWidget* parent = nullptr);
    ~TForm1() override;

    // What runs now (a connection being made, a job, STOP's reset, EXIT, a
    // jog-panel operation, a wait), nested as the handlers entered it.
    Activities& activities() { return activities_; }
    const Activities& activities() const { return activities_; }

    // ---- Platform -----------------------------------------------------------
    SerialPort& LazSerial1;
    Clock& clock;
    Dialogs& dialogs;
    Tone& tone;
    static const QString OpenDialogFilter;  // the filter of the file-open dialog

    // ---- Controls (names as on the form) ------------------------------------
    QPushButton* btFILE;
    QPushButton* btEXIT;
    QPlainTextEdit* Memo1;
    TPanel* Panel1;
    QLabel* lbLOGO;
    BoardView* Platine;
    QGroupBox* gbJOGG;
    TShape* Shape2;
    TShape* Shape1;
    TShape* btJOG_YUP;
    TShape* btJOG_YDN;
    TShape* btJOG_XUP;
    TShape* btJOG_XDN;
    TShape* btJOG_ZUP;
    TShape* btJOG_ZDN;
    TShape* btJOGDrillMotor;
    QRadioButton* rbJOGG0001;
    QRadioButton* rbJOG0010;
    QRadioButton* rbJOG00254;
    QRadioButton* rbJOG0100;
    QRadioButton* rbJOG1000;
    QCheckBox* cbBeep;
    QGroupBox* GroupBox1;
    TListBox* liCOMPORT;
    QPushButton* btCONNECT;
    TPanel* pnCONNECTED;
    QGroupBox* GroupBox2;
    TPanel* Panel2;
    QCheckBox* cbAutoCorrect;
    // The holes of each size drilled in the shortest order instead of the
    // file's; kept across restarts (core/drill_order_choice.h).
    QCheckBox* cbShortestPath;
    TLabel* lbAngleErr;
    TLabel* lbSizeerr;
    TShape* shSizeWarning;
    TPanel* pnRUN;
    QPushButton* btRunJob;
    QPushButton* btPAUSE1;
    TPanel* pnPAUSE;
    QPushButton* btPAUSE;
    TPanel* pnSTOP;
    QPushButton* btSTOP;
    QGroupBox* GroupBox3;
    TPanel* pnSTATUS1;
    TPanel* pnSTATUS2;
    QGroupBox* gbNextDrill;
    TListBox* liNEXTDRILL;
    QLabel* lbXPosition;
    QLabel* lbYPosition;
    // The drill size of the next job, and the size of the hole under the
    // pointer (or chosen in the list); shown above the list when the file
    // gives sizes.
    QComboBox* cbDrillSize;
    QLabel* lbDrillSize;
    QTimer* Timer1;

    // ---- Drill file reader (form/drill_file.cpp) ----------------------------
    // The board loader (board/board_loader.h) opens, reads and asks; these
    // show what it gives.
    void LoadFile(const QString& fileName);
    // One line into the table, by the plain reader's rule.
    void AnalyzeGCode(const QString& line);
    // The whole of a file the plain reader would misread, read by the
    // drill-file library (board/cad_reading.h): a guessed format is confirmed
    // by the operator, a file beyond the table offers one drill size. False
    // when nothing was loaded (refused, or the operator cancelled).
    bool LoadCadFile(const QString& fileName, const QByteArray& bytes);

    // ---- One drill size at a time (form/drill_size.cpp) ---------------------
    // The size choice as the table's sizes call for it.
    void ShowDrillSizeChoice();
    // The operator chose the size of the next job (an entry of cbDrillSize).
    void cbDrillSizeChange(int index);
    // The size of `drill` beside its position.
    void ShowHoleSize(int drill);

    // ---- The board's job record (form/board_record.cpp) ----------------------
    // No board, no record: before another board is loaded.
    void CloseJobRecord();
    // The operator changed which holes are ignored.
    void RecordIgnored();
    // From the job: drilling begins, a hole confirmed, drilling ended.
    void RecordDrillingStarts();
    void RecordHoleDrilled(int drill);
    void RecordDrillingEnds(int notConfirmed);
    void RecordSizeDrilled(Real size);
    // The window's title, with the board's progress while it has a record.
    void ShowBoardProgress();
    static inline const QString MainWindowCaption =
        QStringLiteral("QUORVANDEL v0.1     CNC-1610 PCB-DRILL CONTROLLER");

    // ---- Drilling order and the job's time (form/drill_order.cpp) -----------
    // The operator chose the file's order or the shortest.
    void cbShortestPathChange();
    // DrillSequence as the choice calls for it for the board loaded; the
    // travel of both orders logged when the shortest is chosen.
    void ShowDrillOrder();
    // The time the job still takes, for the title ("about 0:04:10 for the
    // job", "about 0:01:05 left"); empty without holes to drill.
    QString JobTimeText() const;
    // Hole `drill` confirmed: its time measured against the model's.
    void NoteHoleTime(int drill);

    // ---- Settings file (form/settings_file.cpp) -----------------------------
    void LoadSettings();
    // Returns true when the program may end: the file was written, or it
    // could not be and the operator, shown why, chose to leave without
    // saving. False when he chose to stay.
    bool SaveSettings();

    // ---- Drill plan analysis and alignment (form/job.cpp: the job engine) ---
    void FindDoubleDrills();
    bool FindRef2Point();
    Real CalcAngleError();
    Real CalcSizeError();
    TDrillPoint CorrectDrillPoint(TDrillPoint point);

    // ---- The link's host: the port, what the controller says (form/link_host.cpp)
    bool OpenCOMport(const QString& device);
    QString ReadCOMport();
    bool CNC_SendCommand(const QString& command);
    // A real-time byte ("?", 0x18) straight to the port: no CR, no wait, no log.
    void WriteCOMport(const QByteArray& bytes);
    // An alarm of the controller (its text) in the middle of a job stops the job.
    void CNC_NoteAlarm(const QString& alarm);

    // One status query for a continuous jog: the report's line, or an empty
    // text when none came.
    QString CNC_StreamStatus();
    // The controller restarted by itself (its banner, unasked): the work
    // offset is gone, a job cannot go on, and the position must be read anew.
    void CNC_NoteRestart(const QString& banner);
    // The machine reports that it is busy but has not moved for seconds.
    void CNC_NoteNoProgress();

    // ---- Status polling and motion (form/job.cpp: the command channel) ------
    void GetMachinePos();
    bool CNC_WaitFinished();
    bool CNC_MoveTo(Real x, Real y);

    // ---- Connection management (form/connection.cpp) ------------------------
    // `resetSent`: the reset byte has just been written (STOP); the bring-up
    // waits for its banner instead of resetting the controller again.
    bool CNC_MachineInit(bool resetSent = false);
    void CNC_Connect();
    void ListCOMPorts();
    void Timer1Timer();
    // The machine's port is gone (unplugged, or the serial layer gave up on
    // it): the connection ends and a running job stops at once.
    void CNC_ConnectionLost();
    void liCOMPORTClick();
    void btCONNECTClick();

    // ---- Job sequence, drilling loop (form/job.cpp), controls (form/run_controls.cpp)
    void CNC_RunJob();
    void CNC_DrillAll();
    void CNC_WaitToContinue();
    void btRunJobClick();
    void btPAUSEClick();
    void btSTOPClick();
    // True from RUN's start of a job until the job has returned, and while
    // STOP's sequence runs: a stopped job unwinds after JobRunning is already
    // false, and nothing may release, load, connect or exit under it.
    bool JobBusy() const {
        return JobRunning || activities_.running(Busy::Job) || activities_.running(Busy::Stopping);
    }
    // Whether `operation` may start now, given what the program is busy with.
    // Every handler asks here before it starts anything.
    bool MayStart(Operation operation) const;
    // The machine can no longer carry out the job (an alarm, a drill it
    // would not lift): the job stops as a lost port stops it, and the lower
    // panel says why in red, also once the job has unwound.
    void StopJobBecause(const QString& reason, const QString& advice = QString());
    // The same for one of the machine's reasons, logged, at hole `drill`.
    void StopJob(JobStop why, int drill = 0);

    // ---- Status panels, log and waiting (form/status.cpp) -------------------
    void ShowStatus1(TColor background, TColor textColor, const QString& text);
    // Setting the background also sets the frame to it, unless keepFrame.
    void ShowStatus2(TColor background, TColor textColor, const QString& text,
                     bool keepFrame = false);
    void WaitForConfirmation(const QString& prompt);
    void pnSTATUS2Click();
    void AddLog(const QString& line);
    void ClearLog();
    void Delay(int ms);
    void ProcessEvents();
    void CNC_JogEnable();
    void CNC_JogDisable();
    // The log as lines, for the operator's eyes and the tests.
    QStringList LogLines() const;

    // ---- Main window (form/unit2.cpp, form/main_window.cpp) -----------------
    void FormActivate();
    void btEXITClick();
    void btFILEClick();
    void cbAutoCorrectChange();
    void Panel1MouseMove() {}

    // ---- Board view (form/board_view.cpp) -----------------------------------
    void MarkDrillPoint(int kind, TColor color, Real x, Real y);
    void ShowDrillpoints();
    void ClearBoard();
    void PlatinePaint();
    void PlatineMouseMove(int x, int y);
    void PlatineMouseDown(Qt::MouseButton button);
    void PlatineMouseUp(Qt::MouseButton button);
    void PlatineMouseLeave();

    // ---- Drill list (form/drill_list.cpp) -----------------------------------
    void liNEXTDRILLSelectionChange();
    void liNEXTDRILLClick();
    void liNEXTDRILLMouseDown(Qt::MouseButton button);
    void liNEXTDRILLKeyPress(QChar key);

    // ---- Jog panel (form/jog_panel.cpp) -------------------------------------
    void btJOG_XDNMouseDown(Qt::MouseButton button);
    void btJOG_XUPMouseDown(Qt::MouseButton button);
    void btJOG_YDNMouseDown(Qt::MouseButton button);
    void btJOG_YUPMouseDown(Qt::MouseButton button);
    void btJOG_XDNMouseUp(Qt::MouseButton button);
    void btJOG_XUPMouseUp(Qt::MouseButton button);
    void btJOG_YDNMouseUp(Qt::MouseButton button);
    void btJOG_YUPMouseUp(Qt::MouseButton button);
    void btJOG_XDNMouseLeave();
    void btJOG_XUPMouseLeave();
    void btJOG_YDNMouseLeave();
    void btJOG_YUPMouseLeave();
    void btJOG_ZUPMouseDown(Qt::MouseButton button);
    void btJOG_ZDNMouseDown(Qt::MouseButton button);
    void btJOGDrillMotorMouseDown(Qt::MouseButton button);
    void rbJOGG0001Change();
    void rbJOG0010Change();
    void rbJOG00254Change();
    void rbJOG0100Change();
    void rbJOG1000Change();

    // ---- Keys and tooltips (form/keys.cpp) ----------------------------------
    // A key pressed anywhere in the window: Escape is STOP, the arrow keys
    // and Page Up / Page Down are the jog panel's arrows. True when the key
    // was taken (a held key's repeats are taken and do nothing).
    bool FormKeyDown(const QKeyEvent& key);
    // Every control's tooltip, as the program's state has it now.
    void ShowHints();
    // EXIT or the desktop's close could not end the program: why, in the log,
    // once for as long as the same thing holds it back.
    void LogLeaveRefused();

  protected:
    bool event(QEvent* e) override;
    // The window's keys, whichever of its controls has the focus, and the
    // tooltips brought up to date before one shows.
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void CreateControls();
    void CreateLogAndBoard();
    void CreateJogPanel();
    void CreateJogArrows();
    void CreateJogSteps();
    void CreatePortPanel();
    void CreateMachinePanel();
    void CreateStatusPanels();
    void CreateDrillList();
    void WireEvents();
    void WireButtons();
    void WireBoardAndLists();
    void WireJogPanel();
    void JogXY(TShape* arrow, Qt::MouseButton button, int dx, int dy);
    void JogXYRelease(TShape* arrow);
    void JogZ(TShape* arrow, char direction);
    // The jog engine's control for a shape of the panel, and back.
    JogControl jogControlOf(const TShape* shape) const;
    TShape* jogShapeOf(JogControl control) const;
    // The operator (STOP, RUN) or the machine (a lost port, a restart, an
    // alarm) took the machine from under whatever waited for it: every wait
    // running now ends, and presses kept for later are dropped.
    void InterruptOperations();
    // The waits for the machine end at once: a stopped job unwinds.
    bool WaitsEnd() const { return JobStopped && JobBusy(); }
    // The job stopped on its own (the machine, not STOP): the panels and the
    // RUN button say so once it has unwound.
    void ShowJobStopped();
    // The board view's and the drill list's pieces (form/board_view.cpp,
    // form/drill_list.cpp).
    bool IsLoadedDrill(int drill) const;
    void MarkDrill(int kind, TColor color, int drill);
    void DrawDrills();
    std::optional<int> SelectedDrill() const;
    void ShowConfirmationPrompt(const QString& prompt);
    // The window before a board is loaded: empty, whether or not one follows.
    void ShowNoBoard();
    // The board read: its name on the panels, the table, the list, the log
    // and the board view; the loader calls it before it asks the operator
    // anything more.
    void ShowLoadedFile(const LoadedBoard& board);
    // One load through the loader (`read` calls it): the window emptied only
    // once the load comes to something, left as it was when the operator
    // cancels. Whether a board was loaded.
    bool LoadBoard(const std::function<BoardLoad(BoardLoader&)>& read);
    // The end of a load: the board's record, and the board continued when
    // the operator said so. Whether a board was loaded.
    bool ShowBoardLoad(BoardLoad load);
    // The job sizes behind the entries of cbDrillSize.
    std::vector<Real> drillSizeChoices_;

    // The refusal to end last logged, and the runs of what held it back.
    struct LeaveRefusal {
        QString why;
        int job = 0, stopping = 0, connecting = 0;
        bool operator==(const LeaveRefusal&) const = default;
    };
    LeaveRefusal leaveRefusalLogged_;

    bool activated_ = false;  // the start-up sequence runs at the first activation only
    Activities activities_;

    // The exchange with the controller (machine/grbl_link.h); it counts the
    // controller's re-initialisations and the answers that reported an alarm.
    GrblLink::Host LinkHost();
    GrblLink link_{LazSerial1, LinkHost()};
    // Every line the window's operations send, and their waits and moves.
    CommandChannel::Host ChannelHost();
    CommandChannel channel_{link_, *this, ChannelHost()};
    // The connection without the window (machine/connection.h), and what it
    // reports on the lamp, the caption, the port list and the panels.
    class WindowConnectionHost;
    void CreateConnection();
    std::unique_ptr<WindowConnectionHost> connectionHost_;
    std::unique_ptr<Connection> connection_;
    // The job without the window, and what it shows on the window.
    class WindowJobHost;
    void CreateJobEngine();
    std::unique_ptr<WindowJobHost> jobHost_;
    std::unique_ptr<JobEngine> job_;
    // The jog panel without the window, and its lamps on the window's shapes.
    class WindowJogHost;
    void CreateJogEngine();
    std::unique_ptr<WindowJogHost> jogHost_;
    std::unique_ptr<JogEngine> jog_;

    // The loaded board's job record; none when no board is loaded or its
    // file could not be read again.
    std::unique_ptr<JobRecord> record_;
    bool recordTrouble_ = false;  // a write failed in this job (logged once)
    bool showProgress_ = false;   // the title shows the board's progress
    QDateTime drillingStartedAt_;
    // The holes of the running job timed so far, the last one confirmed and
    // when (form/drill_order.cpp).
    HoleTiming holeTiming_;
    int lastTimedHole_ = 0;
    qint64 lastHoleAtMs_ = 0;
    void NoteRecordError(const QString& error);
    std::set<int> HolesSetAside() const;
};

}  // namespace qv

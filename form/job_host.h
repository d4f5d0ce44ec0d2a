/*
 * Connects the job and jog engines to the window: each engine calls an abstract host, and the two
 * classes here turn those calls into actions on TForm1. Short calls are forwarded inline, while
 * those that choose texts and colours are defined in form/job_host.cpp. Neither class keeps state
 * beyond its reference to the form, so what an engine reads back, such as a jog lamp, comes from
 * the window itself. The form must outlive both hosts.
 */
#pragma once
// What the engines show and ask, on the window's panels, board, list and
// jog panel.

#include "form/unit2.h"
#include "job/job_engine.h"
#include "machine/jog_engine.h"

namespace qv {

// The tone of a finished jog step.
inline constexpr int kJogBeepHz = 2500;
inline constexpr int kJogBeepMs = 50;

// The job engine's reports, shown in the window's texts and colours
// (form/job_host.cpp).
class TForm1::WindowJobHost final : public JobHost {
  public:
    // TForm1::CreateJobEngine builds this host first and hands it to the engine by reference, so
    // it has to exist as long as the engine uses it.
    explicit WindowJobHost(TForm1& w) : w_(w) {}
    void log(const QString& line) override { w_.AddLog(line); }
    void show(JobScreen screen) override;
    void showStopReason(const QString& reason) override;
    void showJobEnd(int notConfirmed, qint64 ms) override;
    void showPrompt(JobPrompt prompt) override;
    void waitForConfirmation(JobPrompt prompt) override;
    void endPrompt() override;
    void showRunLamp(RunLamp lamp) override;
    void showPauseLamp(PauseLamp lamp) override;
    void showHole(HoleStep step, std::int32_t drill) override;
    void showReferencePoint(Real x, Real y) override;
    void showDrillpoints() override { w_.ShowDrillpoints(); }
    void clearBoard() override { w_.ClearBoard(); }
    void showDrillInList(std::int32_t drill) override {
        // Drills count from 1 and list rows from 0: drill 1 is row 0.
        w_.liNEXTDRILL->selectAndScrollToTop(drill - 1);
    }
    void showAlignment(Real angleError, Real sizeError) override;
    void enableJogPanel(bool on) override { on ? w_.CNC_JogEnable() : w_.CNC_JogDisable(); }
    void processEvents() override { w_.ProcessEvents(); }
    void delay(int ms) override { w_.Delay(ms); }
    void interruptOperations() override { w_.InterruptOperations(); }
    void resetMachine() override;
    bool bringUpMachine() override { return w_.CNC_MachineInit(); }
    void drillingStarts() override { w_.RecordDrillingStarts(); }
    void holeDrilled(std::int32_t drill) override { w_.RecordHoleDrilled(drill); }
    void drillingEnds(int notConfirmed) override { w_.RecordDrillingEnds(notConfirmed); }
    bool offerBitByBit(const std::vector<BitChange>& sizes) override;
    void showJobSize() override;
    void showSizeDone(Real size, int holesLeft, int sizesLeft, qint64 ms) override;
    void sizeDrilled(Real size) override { w_.RecordSizeDrilled(size); }

  private:
    // Reached from show() only for the screens that do not return from its switch, Released and
    // AwaitingRelease.
    void showScreenLamps(JobScreen screen);
    void showPauseButton(const QString& caption, TColor lamp);
    // Asks job_ for the current bit, so it must not be called before CreateJobEngine has set job_.
    PromptTexts promptTexts(JobPrompt prompt) const;
    TForm1& w_;
};

// The panel's controls are their own lamps: white ready, yellow busy (the
// spindle button: spindle on), clForm off.
class TForm1::WindowJogHost final : public JogHost {
  public:
    explicit WindowJogHost(TForm1& w) : w_(w) {}
    // The fill colour is the stored state: any colour but clForm and clWhite reads as Busy, so
    // recolouring a shape elsewhere changes what the engine sees.
    Lamp lamp(JogControl control) const override {
        const TColor fill = w_.jogShapeOf(control)->brushColor();
        if (fill == clForm) return Lamp::Off;
        return fill == clWhite ? Lamp::Ready : Lamp::Busy;
    }
    void setLamp(JogControl control, Lamp lamp) override {
        // These colours must match the tests in lamp(), or a lamp would read back differently from
        // how it was set.
        w_.jogShapeOf(control)->setBrushColor(lamp == Lamp::Off     ? clForm
                                              : lamp == Lamp::Ready ? clWhite
                                                                    : clYellow);
    }
    bool mayStart(Operation operation) const override { return w_.MayStart(operation); }
    void stepDone() override {
        if (w_.cbBeep->isChecked()) w_.tone.beep(kJogBeepHz, kJogBeepMs);
    }
    void delay(int ms) override { w_.Delay(ms); }

  private:
    TForm1& w_;
};

}  // namespace qv

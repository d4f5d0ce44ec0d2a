#pragma once
// The platform parts the window is built with: the serial port, the sleep of
// the waits (with the clock the job times itself by), the modal dialogs and
// the tone. The program passes the real ones; the tests pass their own.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

#include "core/clock.h"

namespace qv {

class SerialPort;

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // A modal message box with an OK button; returns when dismissed.
    virtual void message(const QString& text) = 0;
    // Which button Enter chooses.
    enum class Default { No, Yes };
    // A modal question with two buttons; true when the operator chose `yes`.
    // Enter chooses `preferred`; Escape or closing the box chooses `no`.
    virtual bool question(const QString& text, const QString& yes, const QString& no,
                          Default preferred) = 0;
    // A modal choice: one button per option, and `cancel`. The index of the
    // option chosen, or -1 for `cancel` (also Escape or closing the box,
    // and the default).
    virtual int choose(const QString& text, const QStringList& options, const QString& cancel) = 0;
    // A modal choice with a check box beside the options: one button per
    // option, the check box, and `cancel`. Enter chooses option `preferred`;
    // Escape or closing the box chooses `cancel` (option -1). While the box is
    // ticked the buttons read `optionsChecked` (the same options as they come
    // out with the box ticked), else `options`.
    struct CheckedChoice {
        QString text;
        QStringList options;
        QStringList optionsChecked;
        QString check;
        int preferred = 0;
        QString cancel;
    };
    struct Chosen {
        int option = -1;  // -1: cancelled
        bool checked = false;
    };
    // Without a box of its own: `choose`, unticked.
    virtual Chosen chooseWithCheck(const CheckedChoice& choice);
    // The file-open dialog, opened in `folder`; `filter` is in the form
    // "Description|pattern|Description|pattern". Returns the chosen full path,
    // or an empty string when the operator cancels.
    virtual QString openFile(const QString& filter, const QString& folder) = 0;
};

class Tone {
  public:
    virtual ~Tone() = default;
    virtual void beep(int hz, int ms) = 0;
};

struct Platform {
    SerialPort& serial;
    Clock& clock;
    Dialogs& dialogs;
    Tone& tone;
};

std::unique_ptr<Clock> makeRealClock();
std::unique_ptr<Dialogs> makeRealDialogs();
std::unique_ptr<Tone> makeRealTone();

// "Excellon Drill-File *.DRL|*.drl|All files|*.*" in Qt's filter form. "*.*"
// means every file, as it does where the filter comes from: a drill file
// named without a dot shows too.
QString qtFileFilter(const QString& pipeFilter);

// Where FILE's dialog opens: the folder of the drill file opened last, while
// it is there, or else the folder `remembered` from the program's last run
// (core/last_folder.h), while it is there, or else the operator's home
// folder (never the program's working folder, which holds its settings and
// records, unless remembered: the demo's holds the example boards).
QString fileDialogFolder(const QString& lastDrillFile, const QString& remembered = {});

}  // namespace qv

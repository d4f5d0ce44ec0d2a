#include "app/start_file.h"

#include <QEvent>

#include "form/unit2.h"

namespace qv {

StartFileLoader::StartFileLoader(TForm1& form, QString fileName)
    : form_(form), fileName_(std::move(fileName)) {
    form_.installEventFilter(this);
}

// The start-up runs at the window's first activation, and it reads the
// settings, resets the drill table and may connect to the machine. A file
// loaded before it would be wiped; so the first activation is handed to the
// window here, and the file is loaded when its start-up has returned.
bool StartFileLoader::eventFilter(QObject* watched, QEvent* event) {
    if (done_ || watched != &form_ || event->type() != QEvent::WindowActivate) return false;
    done_ = true;  // before the start-up, whose waits may deliver another activation
    static_cast<QObject&>(form_).event(event);
    // FILE is refused while a job runs; so is this.
    if (form_.MayStart(Operation::File)) form_.LoadFile(fileName_);
    return true;
}

}  // namespace qv

#pragma once
// A drill file named on the command line, loaded once the window's start-up
// has run: as if the operator had chosen it with FILE right after the start.

#include <QObject>
#include <QString>

namespace qv {

class TForm1;

class StartFileLoader : public QObject {
  public:
    // Watches `form` from now on; `fileName` as the file dialog would give it.
    StartFileLoader(TForm1& form, QString fileName);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TForm1& form_;
    QString fileName_;
    bool done_ = false;
};

}  // namespace qv

#pragma once
// What the connection (machine/connection.h) reports, on the window: the
// CONNECT button, the lamp beside it, the port list, the lower status panel
// and the log, each report with its own texts and colours.

#include "form/unit2.h"
#include "machine/connection.h"

namespace qv {

class TForm1::WindowConnectionHost final : public ConnectionHost {
  public:
    explicit WindowConnectionHost(TForm1& w) : w_(w) {}
    void closed(const QString& device) override;
    void openFailed(const QString& device, const QString& reason) override;
    void opened(const QString& device) override;
    void noResponse() override;
    void notConnected() override;
    void portsChanged() override { w_.ListCOMPorts(); }
    void lost(const QString& device) override;
    void alarmed(const QString& alarm) override;
    void restarted(const QString& banner, bool outsideJob) override;
    void noProgress() override;
    void unlocked(const QString& device) override;
    void spindleStopped() override;
    void stopJob(MachineStop why, const QString& detail) override;
    void enableJogPanel(bool on) override { on ? w_.CNC_JogEnable() : w_.CNC_JogDisable(); }
    void interruptOperations() override { w_.InterruptOperations(); }
    void processEvents() override { w_.ProcessEvents(); }

  private:
    // The lamp and the button as they are whenever no connection is made.
    void showDisconnected(TColor lamp);
    TForm1& w_;
};

}  // namespace qv

// The real platform parts: a thread sleep, Qt's dialogs and the tone.

#include "ui/platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <cmath>
#include <vector>

#ifdef QV_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace qv {

namespace {

// The waits sleep in 10 ms steps and run the window's events after each.
// Sleeping to a running deadline, rather than a plain 10 ms each time, lets
// the steps of one wait keep step with real time: the time the events and the
// sleep's own overshoot take is made up in the next step, so a 100 ms answer
// wait or a status poll lasts 100 ms and not some per cent more. The deadline
// starts with each wait, never earlier: lateness from before the wait (the
// work between two waits) is not made up, since it would cut the wait short,
// and the machine's answer would be looked for before it had its 100 ms.
// Within a wait, a step after a longer stall (a modal box) starts a fresh
// deadline rather than running the rest of the wait without sleeping.
class RealClock : public Clock {
  public:
    RealClock() { timer_.start(); }
    void startWait() override { deadline_ = timer_.nsecsElapsed(); }
    void sleepMs(int ms) override {
        const qint64 now = timer_.nsecsElapsed();
        if (now - deadline_ > kCatchUpNs) deadline_ = now;
        deadline_ += qint64(ms) * 1000000;
        // Rounded up, so that the step does not end a fraction before its deadline.
        if (deadline_ > now) QThread::usleep(ulong((deadline_ - now + 999) / 1000));
    }
    qint64 nowMs() override { return timer_.elapsed(); }

  private:
    static constexpr qint64 kCatchUpNs = 20 * 1000000;
    QElapsedTimer timer_;
    qint64 deadline_ = 0;
};

class RealDialogs : public Dialogs {
  public:
    void message(const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationName(), text,
                        QMessageBox::Ok);
        box.exec();
    }
    bool question(const QString& text, const QString& yes, const QString& no,
                  Default preferred) override {
        QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationName(), text);
        QPushButton* yesButton = box.addButton(yes, QMessageBox::AcceptRole);
        QPushButton* noButton = box.addButton(no, QMessageBox::RejectRole);
        box.setDefaultButton(preferred == Default::Yes ? yesButton : noButton);
        box.setEscapeButton(noButton);
        box.exec();
        return box.clickedButton() == yesButton;
    }
    // The options one below the other, likeliest first as they come, each
    // as wide as its text (a reading with its board is a long line), and
    // `cancel` last. Cancel is the default and has the focus: Enter or
    // Escape choose nothing; Tab moves on to the first option.
    int choose(const QString& text, const QStringList& options, const QString& cancel) override {
        QDialog box(QApplication::activeWindow());
        box.setWindowTitle(QGuiApplication::applicationName());
        auto* layout = new QVBoxLayout(&box);
        layout->addWidget(new QLabel(text, &box));
        int chosen = -1;
        for (int i = 0; i < options.size(); ++i) {
            auto* button = new QPushButton(options[i], &box);
            button->setAutoDefault(false);
            layout->addWidget(button);
            QObject::connect(button, &QPushButton::clicked, &box, [&box, &chosen, i] {
                chosen = i;
                box.accept();
            });
        }
        auto* cancelButton = new QPushButton(cancel, &box);
        layout->addWidget(cancelButton);
        QObject::connect(cancelButton, &QPushButton::clicked, &box, &QDialog::reject);
        cancelButton->setDefault(true);
        cancelButton->setFocus();
        box.exec();
        return box.result() == QDialog::Accepted ? chosen : -1;
    }
    // The options one below the other, the check box under them, `cancel`
    // last. The preferred option is the default and has the focus: Enter
    // takes it; Escape cancels. Ticking the box relabels the options, so that
    // each shows the board it gives as it would then come out.
    Chosen chooseWithCheck(const CheckedChoice& c) override {
        QDialog box(QApplication::activeWindow());
        box.setWindowTitle(QGuiApplication::applicationName());
        auto* layout = new QVBoxLayout(&box);
        layout->addWidget(new QLabel(c.text, &box));
        Chosen chosen;
        std::vector<QPushButton*> buttons;
        for (int i = 0; i < c.options.size(); ++i) {
            auto* button = new QPushButton(c.options[i], &box);
            button->setAutoDefault(false);
            layout->addWidget(button);
            buttons.push_back(button);
            QObject::connect(button, &QPushButton::clicked, &box, [&box, &chosen, i] {
                chosen.option = i;
                box.accept();
            });
        }
        auto* check = new QCheckBox(c.check, &box);
        layout->addWidget(check);
        QObject::connect(check, &QCheckBox::toggled, &box, [&c, &buttons](bool on) {
            const QStringList& texts = on && c.optionsChecked.size() == c.options.size()
                                           ? c.optionsChecked
                                           : c.options;
            for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i]->setText(texts[qsizetype(i)]);
        });
        auto* cancelButton = new QPushButton(c.cancel, &box);
        cancelButton->setAutoDefault(false);
        layout->addWidget(cancelButton);
        QObject::connect(cancelButton, &QPushButton::clicked, &box, &QDialog::reject);
        if (c.preferred >= 0 && c.preferred < int(buttons.size())) {
            buttons[std::size_t(c.preferred)]->setDefault(true);
            buttons[std::size_t(c.preferred)]->setFocus();
        }
        box.exec();
        if (box.result() != QDialog::Accepted) return {};
        chosen.checked = check->isChecked();
        return chosen;
    }
    QString openFile(const QString& filter, const QString& folder) override {
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), folder,
                                            qtFileFilter(filter));
    }
};

class RealTone : public Tone {
  public:
    // A short sine on the default sound device. Without a sound device the
    // jog stays silent, without an error and without a delay.
    void beep(int hz, int ms) override {
#ifdef QV_HAVE_ALSA
        snd_pcm_t* pcm = nullptr;
        if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return;
        const unsigned rate = 44100;
        if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, rate,
                               1, 100000) < 0) {
            snd_pcm_close(pcm);
            return;
        }
        const int frames = int(rate) * ms / 1000;
        std::vector<short> buf(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i)
            buf[size_t(i)] = short(12000 * std::sin(2 * M_PI * hz * i / double(rate)));
        snd_pcm_nonblock(pcm, 0);
        snd_pcm_writei(pcm, buf.data(), snd_pcm_uframes_t(frames));
        snd_pcm_drain(pcm);
        snd_pcm_close(pcm);
#else
        (void)hz;
        (void)ms;
#endif
    }
};

}  // namespace

std::unique_ptr<Clock> makeRealClock() {
    return std::make_unique<RealClock>();
}
std::unique_ptr<Dialogs> makeRealDialogs() {
    return std::make_unique<RealDialogs>();
}
std::unique_ptr<Tone> makeRealTone() {
    return std::make_unique<RealTone>();
}

}  // namespace qv

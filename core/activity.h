#pragma once
// What the program is busy with, as one value. Each long operation runs
// inside the handler that started it and serves the operator's clicks in its
// waits, so operations nest: a job inside a jog step's wait, STOP's reset
// inside a job's, EXIT's wait around anything. The value is the list of what
// runs, outermost first, as the handlers entered it; what may start now is
// read from it (core/may_start.h), and nothing else keeps a busy flag of its
// own.

#include <cstddef>
#include <vector>

namespace qv {

enum class Busy {
    Connecting,  // CONNECT opens the port and waits for the banner
    Job,         // RUN's job, from its reset until it has returned
    Stopping,    // STOP's reset sequence
    Exit,        // EXIT's sequence: its wait and its question
    Closing,     // EXIT is closing the window: for good
    JogPanel,    // a jog step or stream, a Z step or the spindle switch
    Wait,        // a wait of the window's in 10 ms steps
};

class Activities {
  public:
    // Leaves what it entered when it goes out of scope.
    class [[nodiscard]] Scope {
      public:
        Scope(Activities& a, int id) : a_(&a), id_(id) {}
        Scope(Scope&& other) noexcept : a_(other.a_), id_(other.id_) { other.a_ = nullptr; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        Scope& operator=(Scope&&) = delete;
        ~Scope() {
            if (a_) a_->leave(id_);
        }

      private:
        Activities* a_;
        int id_;
    };

    Scope enter(Busy what) {
        entries_.push_back({what, ++lastId_, false});
        return Scope(*this, lastId_);
    }
    // Entered for good: the window is closing.
    void enterForGood(Busy what) { entries_.push_back({what, ++lastId_, false}); }

    // `what` runs now, and has not given way.
    bool running(Busy what) const {
        for (const Entry& e : entries_)
            if (e.what == what && !e.gaveWay) return true;
        return false;
    }
    // Which run of `what` this is: a number of its own for each time it was
    // entered, 0 while it does not run.
    int runOf(Busy what) const {
        for (const Entry& e : entries_)
            if (e.what == what && !e.gaveWay) return e.id;
        return 0;
    }
    // Nothing runs at all: no operation, no wait.
    bool idle() const { return entries_.empty(); }

    // The jog-panel operations under way were interrupted (STOP, RUN, a lost
    // machine): they return only after whatever runs now, and the panel is
    // free for it meanwhile.
    void jogPanelGivesWay() {
        for (Entry& e : entries_)
            if (e.what == Busy::JogPanel) e.gaveWay = true;
    }

  private:
    struct Entry {
        Busy what;
        int id;
        bool gaveWay;
    };
    void leave(int id) {
        for (std::size_t i = entries_.size(); i-- > 0;)
            if (entries_[i].id == id) {
                entries_.erase(entries_.begin() + std::ptrdiff_t(i));
                return;
            }
    }

    std::vector<Entry> entries_;
    int lastId_ = 0;
};

}  // namespace qv

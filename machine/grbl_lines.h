#pragma once
// GRBL's answers taken line by line. A stream of moves must credit every "ok"
// to the line it belongs to, however late it comes, and must tell it apart
// from the status reports that arrive in between.

#include <QString>
#include <optional>

namespace qv {

// Collects what the port delivers and hands out complete lines (ended by LF),
// without their CR and LF; empty lines are skipped. A line still arriving
// stays until its end comes.
class GrblLineReader {
  public:
    void add(const QString& received) { pending_ += received; }
    std::optional<QString> next();
    void clear() { pending_.clear(); }

  private:
    QString pending_;
};

// "<Idle|MPos:...>" or "<Run,MPos:...>": the answer to the "?" query.
bool isStatusReport(const QString& line);

// The answer that ends the handling of a line: "ok" or "error:..." (GRBL 0.9
// writes "error: " and a text). Messages, alarms and the banner are none.
bool isLineAnswer(const QString& line);

}  // namespace qv

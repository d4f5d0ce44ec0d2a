#pragma once
// All state the program keeps between two operator actions. The window holds
// one of these and every operation reads and writes it in place: a long
// operation (a job, a wait for the machine) polls the flags, and the handlers
// that run inside its event pumps change them.

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "core/types.h"

namespace qv {

// The nine settings, each the text exactly as the settings file gives it.
// They are pasted into command lines unchanged and never converted.
struct Settings {
    QString COMport = "COM1";       // serial port of the machine
    QString XYspeed = "F400";       // feed word of X and Y moves
    QString ZDNspeed = "F100";      // feed word for moving the drill down
    QString ZUPspeed = "F200";      // feed word for moving the drill up
    QString ZDrillIdle = "8.00";    // lift of the Z axis when idle, mm
    QString ZDrillDepth = "5.00";   // stroke of the drill down and up, mm
    QString ZPCBDistance = "2.00";  // distance between drill and board, mm
    QString DRLspeed = "S1000";     // spindle-speed word while drilling
    QString DRLidle = "S750";       // spindle-speed word while moving in X and Y
};

// The drill table and its flags, 1-based: entry 0 is never used, so that
// drill k is entry k everywhere.
using DrillTable = std::array<TDrillPoint, MaxDrills + 1>;
using DrillFlagTable = std::array<std::int32_t, MaxDrills + 1>;
// The diameter of each hole in mm, as the drill file gives it; 0 when it
// gives none (every file read as plain decimal millimetres).
using DrillSizeTable = std::array<Real, MaxDrills + 1>;

struct State : Settings {
    DrillTable DrillPoints{};
    DrillFlagTable DrillFlags{};
    std::int32_t DrillCount = 0;
    DrillSizeTable DrillSizes{};
    // The drill size of the bit in the spindle, the only size the next job
    // drills: 0 = every hole whatever its size, NoDrillSizeGiven = the holes
    // whose size the file does not give (core/drill_sizes.h).
    Real JobDrillSize = 0;
    // The holes in the order the job drills them (hole numbers 1..DrillCount,
    // each once); empty: the file's order. A job of one size, or each size of
    // a job bit by bit, takes the holes of its size in this order.
    std::vector<std::int32_t> DrillSequence;

    std::int32_t NextDrill = 0;   // the drill the drilling loop takes next
    std::int32_t HoverDrill = 0;  // the drill under the mouse, 0 = none
    std::int32_t GraphScale = 0;  // pixels per 2.54 mm of the board view: 12 or 8

    // Alignment correction.
    bool AutoCorrect = false;
    Real RefPointX = 0, RefPointY = 0;
    Real AngleError = 0;
    Real SizeError = 0;
    Real ScaleX = 0, ScaleY = 0;

    // Machine positions, mm.
    Real PosX = 0, PosY = 0;          // the work position last commanded or established
    Real MachineX = 0, MachineY = 0;  // from the last status report
    Real LoadPosX = 0, LoadPosY = 0;  // machine position confirmed as the load position

    // Job and connection flags.
    bool JobRunning = false;
    bool JobPaused = false;
    bool JobStopped = false;
    bool CNCConnected = false;
    bool UserConfirmed = false;
    bool JogContinuous = false;

    Real JogStep = 0;  // mm

    QString DrillFileName;  // full path of the drill file last opened
    QString LastPortList;   // port names seen by the last port-watch refresh
};

}  // namespace qv

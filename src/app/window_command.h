#pragma once

#include <QString>

#include <iosfwd>

namespace kavio::qt {

struct TCommandLine;

// Carries out a window command of the command line (kavio --show, --new-page TEXT, ...): hands
// it to the running Kavio over the single-instance channel and reports its answer. With no
// Kavio running, one is started first (detached, so that it goes on running after this
// command ends) and the command then goes to it. `executable` is the program to start. A text
// read from `in` ("--new-page -") must be UTF-8. Needs a QCoreApplication.
//
// Returns 0 when done; kExitRefused when Kavio refused, with its reason on `err`;
// kExitUsage for a text that is not UTF-8; kExitUnavailable when no Kavio could be reached.
int RunWindowCommand(const TCommandLine& commandLine, const QString& executable, std::istream& in,
                     std::ostream& err);

}  // namespace kavio::qt

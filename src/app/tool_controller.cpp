#include "app/tool_controller.h"

#include "base/codepage.h"
#include "base/error.h"
#include "qt/text_codec.h"
#include "tools/process_runner.h"
#include "tools/tool_entry.h"

namespace kavio::qt {
namespace {

std::string StartFailure(const TToolLaunch& launch)
{
    return "ツールを起動できませんでした。\n" + cp932::ToUtf8(launch.CommandLine());
}

}  // namespace

TToolController::TToolController(const ToolContextPort& context) : m_context(context) {}

TToolLaunch TToolController::Prepare(const std::string& hint) const
{
    return PrepareToolLaunch(TToolEntry::FromHint(hint), m_context);
}

TToolOutcome TToolController::Run(const TToolLaunch& launch) const
{
    TToolOutcome outcome;
    switch (launch.Mode()) {
    case TToolRunMode::Capture: {
        TCUIRedirect runner;
        std::string output;
        runner.RunToString(launch.Program, launch.Arguments, output);
        // The output is text for the page: in the code page, or UTF-8 from a program here.
        outcome.Insert = ToCp(DecodeToolOutput(output));
        break;
    }
    case TToolRunMode::Wait:
        if (!StartProcess(launch.Program, launch.Arguments, {}, TStartWait::swPoll))
            throw EKavioError(StartFailure(launch));
        break;
    case TToolRunMode::Detached:
        if (!StartProcess(launch.Program, launch.Arguments))
            throw EKavioError(StartFailure(launch));
        // Nothing of the page or book is read again while the tool may still be writing.
        return outcome;
    }
    outcome.ReloadPage = launch.ReloadPage();
    outcome.ReloadBook = launch.ReloadBook();
    return outcome;
}

}  // namespace kavio::qt

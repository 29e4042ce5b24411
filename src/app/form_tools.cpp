// The user's tools as the window shows them: the tools menu built from the settings file, a run
// (TToolController) with the window held meanwhile and its output inserted afterwards, the tool
// settings command, and what the tool macros read of the window.

#include "app/kavio_form.h"

#include "app/command_table.h"
#include "app/tool_controller.h"

#include "base/codepage.h"
#include "base/error.h"
#include "controls/command_images.h"
#include "controls/index_list_box.h"
#include "controls/memo_pad/memo_pad.h"
#include "dialogs/dialog_base.h"
#include "dialogs/tool_dialogs.h"
#include "qt/text_codec.h"
#include "storage/active_page.h"
#include "storage/book_list.h"
#include "storage/page_list.h"
#include "tools/tool_entry.h"
#include "tools/tool_expansion.h"

#include <QAction>
#include <QMenu>

namespace kavio::qt {
// The menu reads: the settings item, a separator, then one item per tool line. The item keeps
// the text after the line's first TAB, from which a run takes the program and the template.
void TKavioForm::BuildToolsMenu(const TMemIniFileEx& ini)
{
    QMenu* const toolMenu = m_commands->ToolMenu();
    toolMenu->clear();
    toolMenu->addAction(Action(QStringLiteral("ToolSettings")));
    toolMenu->addSeparator();
    for (const std::string& line : ReadToolLines(ini)) {
        const size_t tab = line.find('\t');
        const std::string caption = tab == std::string::npos ? line : line.substr(0, tab);
        const std::string hint = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        if (caption == "-") {
            toolMenu->addSeparator();
            continue;
        }
        QAction* item = toolMenu->addAction(FromCp(caption));
        item->setData(QByteArray::fromStdString(hint));
        item->setStatusTip(FromCp(hint));
        connect(item, &QAction::triggered, this, [this, hint] { Safely([this, hint] { RunTool(hint); }, help::kToolList); });
    }
}

QList<QAction*> TKavioForm::ToolMenuItems() const
{
    QMenu* const toolMenu = m_commands->ToolMenu();
    QList<QAction*> items;
    for (QAction* action : toolMenu->actions())
        if (!action->isSeparator() && action != Action(QStringLiteral("ToolSettings")))
            items.append(action);
    return items;
}

void TKavioForm::RunTool(const std::string& hint)
{
    // A failing expansion ends the launch before anything has started.
    const TToolLaunch launch = m_tools->Prepare(hint);
    // Output for the page needs a page to take it, before the tool runs.
    if (launch.Mode() == TToolRunMode::Capture)
        RequireEditablePage();
    // The window takes no input and lets the tool's windows to the front while it runs; it is
    // restored in every case.
    setEnabled(false);
    const bool topMost = Action(QStringLiteral("TopMost"))->isChecked();
    if (topMost)
        SetTopMost(false);
    struct Restore {
        TKavioForm* form;
        bool topMost;
        ~Restore()
        {
            if (topMost)
                form->SetTopMost(true);
            form->setEnabled(true);
        }
    } restore{this, topMost};

    const TToolOutcome outcome = m_tools->Run(launch);
    // An ordinary edit: it can be undone and is written through the change handler.
    if (outcome.Insert)
        MemoPad->SetSelTextCp(*outcome.Insert);
    if (outcome.ReloadPage)
        ReloadActivePage();
    if (outcome.ReloadBook)
        ReloadOpenBook();
}

void TKavioForm::ToolSettingsExecute()
{
    const int result = ShowDialog<TKavioToolPreferenceDialog>(0, {}, {}, m_paths, this);
    if (IsPositiveResult(result)) {
        BuildToolsMenu(TMemIniFileEx(m_paths));
        update();
    }
}

// What the tool macros read of the window.

std::optional<std::string> TKavioForm::SelectedPagePath() const
{
    const int index = SelectedPage();
    if (index < 0 || !m_pageList->Book())
        return std::nullopt;
    return m_pageList->GetFullPathOf(index);
}

std::optional<std::string> TKavioForm::SelectedBookPath() const
{
    const int index = cBookList->ItemIndex();
    if (index < 0 || index >= m_bookList->Count())
        return std::nullopt;
    return m_bookList->GetFullPathOf(index);
}

std::string TKavioForm::PageText() const
{
    std::string text;
    for (const std::string& line : MemoPad->GetLines())
        text += line + "\r\n";
    return text;
}

std::string TKavioForm::SelectedText() const
{
    return MemoPad->SelTextCp();
}

std::string TKavioForm::TokenAtCaret() const
{
    int line = 0;
    int index = 0;
    MemoPad->getCursorPosition(&line, &index);
    return ToCp(MemoPad->wordAtLineIndex(line, index));
}

int TKavioForm::CaretLine() const
{
    return MemoPad->CaretLine();
}

int TKavioForm::ApiPort() const
{
    return m_settings.PortNumber;
}

std::string TKavioForm::TextFileFolder() const
{
    return m_paths.ProgramDataDir;
}

}  // namespace kavio::qt

#pragma once

#include "storage/memo_pad_port.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// The memo pad and the window around it, as the core sees them, without widgets.
namespace kavio::test {

// A memo pad that wraps every logical line at `wrapWidth` bytes, so a long line spans several
// display rows and marks must land on the first of them.
class FakeMemo : public MemoPadPort {
public:
    size_t wrapWidth = 10;
    Lines lines;
    std::map<int, uint16_t> marks;  // display row -> mark set
    bool modified = false;
    std::vector<std::string> calls;
    std::function<void(const void*)> onChange;

    void BeginUpdate() override { calls.push_back("BeginUpdate"); }
    void EndUpdate() override { calls.push_back("EndUpdate"); }
    void Clear() override
    {
        lines.clear();
        marks.clear();
    }
    const Lines& GetLines() const override { return lines; }
    void SetLines(const Lines& text) override
    {
        lines = text;
        marks.clear();
    }
    int LineCount() const override { return static_cast<int>(lines.size()); }
    int FirstRowOfLine(int line) const override
    {
        int row = 0;
        for (int i = 0; i < line; ++i)
            row += static_cast<int>(std::max<size_t>(1, (lines.at(i).size() + wrapWidth - 1) / wrapWidth));
        return row;
    }
    uint16_t RowMarkSet(int row) const override
    {
        const auto it = marks.find(row);
        return it == marks.end() ? 0 : it->second;
    }
    void AddRowMark(int row, int mark) override { marks[row] |= static_cast<uint16_t>(1u << mark); }
    int NextMarkedLine(int line, uint16_t wanted) const override
    {
        for (; line < LineCount(); ++line)
            if (RowMarkSet(FirstRowOfLine(line)) & wanted)
                return line;
        return -1;
    }
    bool Modified() const override { return modified; }
    void SetModified(bool value) override { modified = value; }
    void RefreshStatus() override {}
    void DoChange(const void* sender) override
    {
        calls.push_back("Change");
        if (onChange)
            onChange(sender);
    }

    // Documents kept by key, as the pad keeps them: the text and marks with the file's stamp.
    struct Kept {
        Lines lines;
        std::map<int, uint16_t> marks;
        std::string stamp;
    };
    std::map<std::string, Kept> kept;
    std::string key;
    bool ShowDocument(const std::string& newKey, const std::string& stamp) override
    {
        if (!key.empty())
            kept[key] = {lines, marks, kept[key].stamp};
        key = newKey;
        const auto it = kept.find(newKey);
        if (!newKey.empty() && !stamp.empty() && it != kept.end() && it->second.stamp == stamp) {
            lines = it->second.lines;
            marks = it->second.marks;
            return true;
        }
        lines.clear();
        marks.clear();
        kept.erase(newKey);
        return false;
    }
    void SetDocumentStamp(const std::string& stamp) override { kept[key].stamp = stamp; }

    void Mark(int line, int mark) { AddRowMark(FirstRowOfLine(line), mark); }
};

class FakeWindow : public MainWindowPort {
public:
    std::vector<std::string> clips;
    std::vector<std::string> titles;
    int heightUpdates = 0;
    bool failShowTitle = false;

    void ShowClipFiles(const std::vector<std::string>& paths) override { clips = paths; }
    void ShowPageTitle(const std::string& title) override
    {
        if (failShowTitle)
            throw std::runtime_error("title label failed");
        titles.push_back(title);
    }
    void UpdateClipListHeight() override { ++heightUpdates; }
};

}  // namespace kavio::test

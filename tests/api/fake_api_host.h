#pragma once

#include "api/api_host.h"

#include <functional>
#include <string>
#include <vector>

namespace kavio::test {

// A memo pad as plain bytes with a selection, and records of what the functions asked for.
class FakeApiHost : public ApiHost {
public:
    std::string appDir = "/opt/kavio";
    std::string personalDir = "/home/u/Kavio/";
    std::string text;
    long selStart = 0;
    long selLength = 0;
    std::string token;
    std::string findString;
    int bookCount = 0;

    int changes = 0;  // edits, each written as the window writes one
    int bookReloads = 0;
    int pageReloads = 0;
    std::vector<std::string> shown;
    // Runs inside ShowInformation, before the box is taken as open.
    std::function<void(const std::string&)> onShow;
    // The box shown last, while it is open: CloseBox closes it as the user would.
    std::function<void()> openBox;

    std::string AppDir() const override { return appDir; }
    std::string PersonalDir() const override { return personalDir; }
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override
    {
        ++changes;
        text = t;
        selStart = selLength = 0;
    }
    long TextLength() const override { return static_cast<long>(text.size()); }
    std::string SelText() const override { return text.substr(selStart, selLength); }
    void ReplaceSelection(const std::string& t) override
    {
        ++changes;
        text.replace(selStart, selLength, t);
        selStart += static_cast<long>(t.size());
        selLength = 0;
    }
    long SelStart() const override { return selStart; }
    long SelLength() const override { return selLength; }
    void SetSelection(long start, long length) override
    {
        selStart = start;
        selLength = length;
    }
    std::string SelToken() const override { return token; }
    std::string FindString() const override { return findString; }
    void SetFindString(const std::string& t) override { findString = t; }
    int BookCount() const override { return bookCount; }
    void ReloadBook() override { ++bookReloads; }
    void ReloadPage() override { ++pageReloads; }
    void ShowInformation(const std::string& t, std::function<void()> closed) override
    {
        shown.push_back(t);
        if (onShow)
            onShow(t);
        openBox = std::move(closed);
    }
    bool InformationShown() const override { return bool(openBox); }
    void CloseBox()
    {
        std::function<void()> closed = std::move(openBox);
        openBox = nullptr;
        if (closed)
            closed();
    }
};

}  // namespace kavio::test

#pragma once

#include "api/api_host.h"

#include <functional>
#include <string>

namespace kavio::qt {

class TKavioForm;

// The main window as the text API sees it: the memo pad's text and selection in code-page bytes,
// the open book and page to read again, and Echo's box. It owns nothing but the flag of that box;
// text, pages and books stay the window's and the notebook's.
//
// A request that changes the text is one edit of the memo pad: the pad's own change handler
// applies the title rule and writes the page, as for a keystroke. The request then waits for what
// that handler leaves for later (a page for text that met a change made elsewhere) and fails when
// the text did not reach a page file, so a client is never answered as if it had.
class TApiAdapter : public ApiHost {
public:
    explicit TApiAdapter(TKavioForm& form);

    std::string AppDir() const override;
    std::string PersonalDir() const override;
    std::string Text() const override;
    std::string WireText() const override;
    void SetText(const std::string& text) override;
    long TextLength() const override;
    std::string SelText() const override;
    void ReplaceSelection(const std::string& text) override;
    long SelStart() const override;
    long SelLength() const override;
    void SetSelection(long start, long length) override;
    std::string SelToken() const override;
    std::string FindString() const override;
    void SetFindString(const std::string& text) override;
    int BookCount() const override;
    void ReloadBook() override;
    void ReloadPage() override;
    void ShowInformation(const std::string& text, std::function<void()> closed) override;
    bool InformationShown() const override { return m_boxOpen; }

private:
    // One edit of the pad on a client's behalf, written through as described above.
    void EditPad(const std::function<void()>& edit);

    TKavioForm& m_form;
    bool m_boxOpen = false;  // Echo's box is open
};

}  // namespace kavio::qt

#pragma once

// The system's hotkey registry as tests see it: what is registered under which id, with
// combinations another program "holds" refused the way the system refuses them.

#include "desktop/global_hotkey.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kavio::test {

struct HotkeyRegistry {
    std::map<int, uint16_t> registered;  // id -> combination
    std::set<uint16_t> heldElsewhere;
    std::vector<std::string> calls;      // "register 3 0xc04b", "unregister 3"
    std::string unavailable;             // non-empty: the desktop gives no hotkeys, for this reason
    class RecordingHotkeyService* service = nullptr;
};

class RecordingHotkeyService : public kavio::qt::HotkeyService {
public:
    explicit RecordingHotkeyService(HotkeyRegistry& registry) : m_registry(registry)
    {
        m_registry.service = this;
    }
    ~RecordingHotkeyService() override { m_registry.service = nullptr; }

    void Register(int id, uint16_t hotkey, const std::string&, const std::string&) override
    {
        char text[48];
        std::snprintf(text, sizeof text, "register %d 0x%04x", id, hotkey);
        m_registry.calls.push_back(text);
        if (!m_registry.unavailable.empty())
            throw kavio::qt::EHotkeyUnavailable(m_registry.unavailable);
        if (m_registry.heldElsewhere.count(hotkey))
            throw EKavioError("システムエラー。コード：10.\nほかのプログラムが使っています。");
        m_registry.registered[id] = hotkey;
    }
    void Unregister(int id) override
    {
        m_registry.calls.push_back("unregister " + std::to_string(id));
        m_registry.registered.erase(id);
    }
    bool CanRegister(uint16_t hotkey) override
    {
        if (m_registry.heldElsewhere.count(hotkey))
            return false;
        for (const auto& [id, held] : m_registry.registered)
            if (held == hotkey)
                return false;
        return true;
    }
    // The user pressed the combination registered under `id`.
    void Press(int id)
    {
        if (m_registry.registered.count(id) && OnPressed)
            OnPressed(id);
    }

private:
    HotkeyRegistry& m_registry;
};

}  // namespace kavio::test

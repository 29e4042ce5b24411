/*
 * Turns global hotkeys into passive key grabs on the root window and reports their presses. The
 * constructor reads the keymap and the modifier bits, then joins Qt's native event filters. Grab
 * finds every keycode that carries the hotkey's symbol and grabs each one with all four lock
 * variants. Ungrab releases that same set, so both must see the same m_numLock. m_grabs maps each
 * registered id to its grab. A keymap change releases every grab, rereads the keyboard and grabs
 * again, and each press on the root is matched against m_grabs before OnPressed is called.
 */
#include "desktop/xcb_hotkey_service.h"

#include "base/shortcut_text.h"
#include "desktop/hotkey_keys.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace kavio::qt {
namespace {

// X error code that Grab reports as a combination another program already holds; any other refusal
// gets a general message.
constexpr uint8_t kBadAccess = 10;

// Owns an xcb reply and releases it with std::free, which is how xcb replies are released.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

TXcbHotkeyService::TXcbHotkeyService(xcb_connection_t* connection) : m_connection(connection)
{
    // Only the first screen's root is used; the grabs and the press check in nativeEventFilter
    // both rely on this one window.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // The keymap must be read before any Grab, since Grab looks keys up in m_keysyms and modifiers
    // in m_alt, m_super and m_numLock.
    ReadKeyboard();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TXcbHotkeyService::~TXcbHotkeyService()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // Releases every grab still held, using the lock variants of the current keymap.
    for (const auto& [id, grab] : m_grabs)
        Ungrab(grab);
    xcb_flush(m_connection);
}

void TXcbHotkeyService::ReadKeyboard()
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    m_minKeycode = setup->min_keycode;
    // Number of keycodes on the server: keycodes 8 to 255 give 248.
    const uint8_t count = setup->max_keycode - setup->min_keycode + 1;
    ReplyPtr<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, m_minKeycode, count), nullptr),
        &std::free);
    // The table holds m_symsPerCode symbols per keycode, starting at m_minKeycode. A failed reply
    // leaves it empty, and Grab then finds no key.
    m_keysyms.clear();
    m_symsPerCode = 0;
    if (mapping) {
        m_symsPerCode = mapping->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        m_keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
    }
    // The modifier bits that Num Lock, Alt and Super sit on in this keymap.
    m_numLock = XCB_MOD_MASK_2;
    m_alt = XCB_MOD_MASK_1;
    m_super = XCB_MOD_MASK_4;
    ReplyPtr<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr),
        &std::free);
    if (!modifiers || m_symsPerCode == 0)
        return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const int perModifier = modifiers->keycodes_per_modifier;
    bool numLock = false, alt = false, super = false;
    // The reply lists keycodes_per_modifier keycodes for each of the eight modifiers in the order
    // Shift, Lock, Control, Mod1 to Mod5, so starting at 3 skips the first three.
    for (int modifier = 3; modifier < 8; ++modifier) {  // Mod1 .. Mod5
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            // A zero slot is unused, and a code below the minimum has no row in m_keysyms.
            if (code < m_minKeycode)
                continue;
            for (int column = 0; column < m_symsPerCode; ++column) {
                // With m_minKeycode 8 and 4 symbols per code, keycode 64 column 1 sits at
                // (64-8)*4+1 = 225.
                const size_t at = size_t(code - m_minKeycode) * m_symsPerCode + column;
                const uint32_t sym = at < m_keysyms.size() ? m_keysyms[at] : 0;
                // Modifier 3 gives bit 8 (Mod1), and modifier 7 gives bit 128 (Mod5).
                const uint16_t bit = uint16_t(1u << modifier);
                // Each role takes the first modifier found with one of its symbols; later matches
                // are ignored.
                if (sym == 0xff7f && !numLock) {
                    m_numLock = bit;
                    numLock = true;
                } else if ((sym == 0xffe9 || sym == 0xffea || sym == 0xffe7) && !alt) {
                    m_alt = bit;
                    alt = true;
                } else if ((sym == 0xffeb || sym == 0xffec) && !super) {
                    m_super = bit;
                    super = true;
                }
            }
        }
    }
}

std::vector<uint16_t> TXcbHotkeyService::LockVariants() const
{
    // The server matches modifier state exactly, so each combination is grabbed under these four
    // states. Ungrab must see the same m_numLock as the Grab it undoes.
    return {0, XCB_MOD_MASK_LOCK, m_numLock, uint16_t(XCB_MOD_MASK_LOCK | m_numLock)};
}

TXcbHotkeyService::TGrab TXcbHotkeyService::Grab(uint16_t hotkey)
{
    TGrab grab;
    grab.hotkey = hotkey;
    // The low bits name the key. An unknown key or an empty keymap leaves keycodes empty and leads
    // to the throw below.
    const auto key = HotkeyKeySym(static_cast<uint8_t>(hotkey & kKeyMask));
    if (key && m_symsPerCode > 0) {
        // Every key of the keymap whose unshifted symbol it is.
        for (size_t at = 0; at < m_keysyms.size(); at += m_symsPerCode)
            if (m_keysyms[at] == key->sym ||
                (m_symsPerCode > 1 && key->sym >= 0xffaa && key->sym <= 0xffb9 &&
                 m_keysyms[at + 1] == key->sym))
                grab.keycodes.push_back(static_cast<uint8_t>(m_minKeycode + at / m_symsPerCode));
    }
    // Thrown before any grab request is sent, so nothing needs undoing.
    if (grab.keycodes.empty())
        throw EKavioError("このキーボードには " + HotkeyToText(hotkey) + " のキーがありません。");
    if (hotkey & kShift)
        grab.modifiers |= XCB_MOD_MASK_SHIFT;
    if (hotkey & kCtrl)
        grab.modifiers |= XCB_MOD_MASK_CONTROL;
    if (hotkey & kAlt)
        grab.modifiers |= m_alt;
    if (hotkey & kWin)
        grab.modifiers |= m_super;

    std::vector<xcb_void_cookie_t> cookies;
    // All checked requests are queued first and their errors collected afterwards: two keycodes
    // give eight requests.
    for (uint8_t code : grab.keycodes)
        for (uint16_t lock : LockVariants())
            cookies.push_back(xcb_grab_key_checked(m_connection, 0, m_root, grab.modifiers | lock, code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    int refused = 0;
    for (const xcb_void_cookie_t& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            // Only the first error code is kept for the message.
            if (refused == 0)
                refused = error->error_code;
            std::free(error);
        }
    }
    if (refused != 0) {
        // The variants that were taken go back, so that nothing of the combination is held.
        Ungrab(grab);
        xcb_flush(m_connection);
        if (refused == kBadAccess)
            throw EKavioError("システムエラー。コード：" + std::to_string(refused) +
                              ".\nこのキーの組み合わせはほかのプログラムが使っています。");
        throw EKavioError("システムエラー。コード：" + std::to_string(refused) +
                          ".\nX サーバーがキーの登録を拒否しました。");
    }
    return grab;
}

void TXcbHotkeyService::Ungrab(const TGrab& grab)
{
    for (uint8_t code : grab.keycodes)
        for (uint16_t lock : LockVariants())
            xcb_ungrab_key(m_connection, code, m_root, grab.modifiers | lock);
}

void TXcbHotkeyService::Register(int id, uint16_t hotkey, const std::string&, const std::string&)
{
    // The old grab under this id is released first. If Grab throws, the id is left without an
    // entry.
    Unregister(id);
    m_grabs[id] = Grab(hotkey);
}

void TXcbHotkeyService::Unregister(int id)
{
    // An unknown id is ignored.
    const auto found = m_grabs.find(id);
    if (found == m_grabs.end())
        return;
    Ungrab(found->second);
    xcb_flush(m_connection);
    m_grabs.erase(found);
}

bool TXcbHotkeyService::CanRegister(uint16_t hotkey)
{
    // A combination this program holds itself is free to it; the trial must not drop it.
    for (const auto& [id, grab] : m_grabs)
        if (grab.hotkey == hotkey)
            return true;
    // Tries the real grab and gives it straight back. Any refusal, including a key missing from
    // the keymap, answers false.
    try {
        Ungrab(Grab(hotkey));
        xcb_flush(m_connection);
        return true;
    } catch (const EKavioError&) {
        return false;
    }
}

bool TXcbHotkeyService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks events sent by another client; masking it handles those like server
    // events.
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        // Another keymap: the grabs follow the symbols to their new keys.
        for (const auto& [id, grab] : m_grabs)
            Ungrab(grab);
        // The keymap is reread only after every old grab is released, since Ungrab needs the old
        // keycodes and the old Num Lock bit.
        ReadKeyboard();
        for (auto& [id, grab] : m_grabs) {
            try {
                grab = Grab(grab.hotkey);
            } catch (const EKavioError& e) {
                // The entry keeps its hotkey but holds no keys. It never matches a press, is tried
                // again on the next keymap change, and Unregister still finds it.
                grab.keycodes.clear();
                if (OnFailed)
                    OnFailed(e.what());
            }
        }
        // Returns false so that Qt also sees the keymap change.
        return false;
    }
    if (type != XCB_KEY_PRESS)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    if (press->event != m_root)
        return false;
    // Lock bits are left out of the comparison, so any grabbed lock variant matches. The rest must
    // be equal: Ctrl+Shift does not fire a Ctrl grab.
    const uint16_t relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | m_alt | m_super;
    for (const auto& [id, grab] : m_grabs) {
        if ((press->state & relevant) != grab.modifiers)
            continue;
        for (uint8_t code : grab.keycodes) {
            if (code == press->detail) {
                if (OnPressed)
                    OnPressed(id);
                // The first matching grab wins, and the press is consumed.
                return true;
            }
        }
    }
    return false;
}

}  // namespace kavio::qt
